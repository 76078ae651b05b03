// Windows bitmap files: our own reader and writer. The reader faces
// outside input, so every size, offset and count is checked before use.
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "Codecs.h"

namespace imagepack::codec {

namespace {

// Little-endian readers; callers must first check that the bytes lie inside the buffer.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
int32_t le32s(const uint8_t* p) { return int32_t(le32(p)); }

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// One colour channel packed in a 16- or 32-bit pixel.
struct TMaskChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    // Derives the field's position and width from the mask: 0x7C00 gives shift 10 and 5 bits, so
    // max is 31.
    explicit TMaskChannel(uint32_t m = 0) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        const int bits = std::popcount(m >> shift);
        max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    }
    uint8_t operator()(uint32_t pixel) const {
        if (mask == 0 || max == 0) return 0;
        const uint64_t v = (pixel & mask) >> shift;
        // Scales the field to 0..255 with rounding: 16 out of 31 gives (4080 + 15) / 31 = 132. The
        // 64-bit product keeps a full 32-bit field from overflowing.
        return uint8_t((v * 255 + max / 2) / max);
    }
};

// Run-length encoded 8- or 4-bit indices into a bottom-up index plane.
// Writers encode the row padding too (ImageMagick does): pixels that fall
// outside the picture are dropped.
bool decodeRle(const uint8_t* src, std::size_t n, int bpp, int64_t width, int64_t height, std::vector<uint8_t>& plane) {
    // Cells that no run reaches stay at index 0.
    plane.assign(std::size_t(width) * std::size_t(height), 0);
    int64_t x = 0, y = 0;
    std::size_t i = 0;
    // Writes only inside the picture but always advances x, so runs that spill past the right edge
    // are dropped rather than wrapped onto the next row.
    auto put = [&](uint8_t index) {
        if (x < width && y < height) plane[std::size_t(y) * std::size_t(width) + std::size_t(x)] = index;
        ++x;
        return true;
    };
    // Reads opcode pairs while two bytes remain; a trailing odd byte is ignored.
    while (i + 1 < n) {
        const uint8_t count = src[i], value = src[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k)
                if (!put(bpp == 8 ? value : uint8_t((k & 1) ? value & 15 : value >> 4))) return false;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return true;
        } else if (value == 2) {  // move by (dx, dy)
            if (i + 1 >= n) return false;
            x += src[i];
            y += src[i + 1];
            i += 2;
            // Bounds the skip, so a delta cannot move the position far outside the picture.
            if (x > width + 32 || y > height) return false;
        } else {  // a literal run, padded to a 16-bit boundary
            // For 4-bit data two indices share a byte, high nibble first. A literal run of 5 takes
            // 3 bytes, and the skip below adds one pad byte to reach an even count.
            const std::size_t bytes = bpp == 8 ? value : (std::size_t(value) + 1) / 2;
            if (bytes > n - i) return false;
            for (int k = 0; k < value; ++k) {
                const uint8_t b = src[i + (bpp == 8 ? std::size_t(k) : std::size_t(k) / 2)];
                if (!put(bpp == 8 ? b : uint8_t((k & 1) ? b & 15 : b >> 4))) return false;
            }
            i += bytes + (bytes & 1);
        }
        // Gives up on streams that run past the last row or far past the end of a row.
        if (y > height || x > width + 256) return false;
    }
    return true;  // some writers leave out the end mark
}

}  // namespace

TDecoded readBmp(const std::string& path) {
    const std::vector<uint8_t> file = readWholeFile(path);
    const std::size_t size = file.size();
    const uint8_t* f = file.data();
    auto bad = [&](const char* why) { fail(path, std::string("is not a readable BMP: ") + why); };

    // The 26 bytes are the 14-byte file header plus the smallest info header, the 12-byte OS/2
    // one.
    if (size < 14 + 12 || f[0] != 'B' || f[1] != 'M') bad("no bitmap header");
    const uint32_t pixelOffset = le32(f + 10);
    const uint8_t* h = f + 14;
    const uint32_t headerSize = le32(h);
    // The check is written as size - 14 after the size check above, so the subtraction cannot
    // wrap.
    if (headerSize < 12 || headerSize > size - 14) bad("truncated header");

    int64_t width = 0, height = 0;
    int bpp = 0;
    uint32_t compression = BI_RGB, coloursUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    bool hasMaskFields = false;
    TDecoded out;
    if (headerSize == 12) {  // OS/2 core header
        width = le16(h + 4);
        // The OS/2 height is a signed 16-bit value; a negative one means top-down rows, as with
        // the longer headers.
        height = int16_t(le16(h + 6));
        bpp = le16(h + 10);
    } else {
        if (headerSize < 40) bad("unknown header");
        width = le32s(h + 4);
        height = le32s(h + 8);
        bpp = le16(h + 14);
        compression = le32(h + 16);
        const int32_t ppmX = le32s(h + 24), ppmY = le32s(h + 28);
        coloursUsed = le32(h + 32);
        // Only positive pixels-per-metre values count as a resolution; zero or negative means
        // none.
        if (ppmX > 0 && ppmY > 0) {
            out.resX = ppmX;
            out.resY = ppmY;
            out.resUnit = TResolutionUnit::Metre;
        }
        if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
            const int count = compression == BI_ALPHABITFIELDS ? 4 : 3;
            // The masks follow the header's first 40 bytes, inside a header
            // long enough for them or after it; either way they must lie
            // within the file (the header itself does).
            if (14 + 40 + std::size_t(count) * 4 > size) bad("missing colour masks");
            const uint8_t* m = h + 40;
            for (int i = 0; i < count; ++i) masks[i] = le32(m + 4 * i);
            // A header of 56 bytes or more carries its own alpha mask, which replaces the one read
            // after the first 40 bytes.
            if (headerSize >= 56) masks[3] = le32(h + 52);
            hasMaskFields = true;
        } else if (headerSize >= 56 && compression == BI_RGB && bpp == 32) {
            masks[3] = 0;  // BI_RGB 32-bit: the fourth byte is unused
        }
    }
    // INT32_MIN is refused because negating it below would overflow.
    if (width <= 0 || height == 0 || height == INT32_MIN) bad("invalid size");
    const bool topDown = height < 0;
    if (topDown) height = -height;
    const bool rle = (compression == BI_RLE8 && bpp == 8) || (compression == BI_RLE4 && bpp == 4);
    if (rle && topDown) bad("run-length data cannot be top-down");
    if (compression != BI_RGB && !hasMaskFields && !rle) bad("unknown compression");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) bad("unsupported bit depth");
    if (hasMaskFields && bpp != 16 && bpp != 32) bad("colour masks on a depth without them");

    // Palette.
    std::vector<TRGB> palette;
    if (bpp <= 8) {
        const std::size_t entrySize = headerSize == 12 ? 3 : 4;
        // A colour count of zero means the full 2^bpp entries.
        std::size_t count = coloursUsed ? coloursUsed : (std::size_t(1) << bpp);
        if (count > 256) bad("palette too large");
        const std::size_t at = 14 + std::size_t(headerSize) + (hasMaskFields && headerSize < 52 ? 12 : 0);
        // The division form checks count * entrySize against the remaining bytes without overflow.
        if (at > size || count > (size - at) / entrySize) bad("truncated palette");
        // Sizing to 2^bpp gives every possible index a palette slot even when the file lists fewer
        // colours. For example, a 4-bit file with 3 colours fills 3 real entries and leaves 13
        // black.
        palette.resize(std::size_t(1) << bpp);  // indices past the palette read black
        for (std::size_t i = 0; i < count && i < palette.size(); ++i) {
            const uint8_t* e = f + at + i * entrySize;
            // Entries are stored blue, green, red, followed by a reserved byte when entries are 4
            // bytes long.
            palette[i] = TRGB{e[2], e[1], e[0]};
        }
    }
    // 16-bit data without masks is 5-5-5 with the top bit unused, and has no alpha.
    if (!hasMaskFields && bpp == 16) {
        masks[0] = 0x7C00;  // 5-5-5
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }

    // Rows pad to whole 32-bit words: width 5 at 24 bits is 15 bytes, padded to 16.
    const std::size_t stride = ((std::size_t(width) * std::size_t(bpp) + 31) / 32) * 4;
    if (pixelOffset > size) bad("truncated pixel data");
    // Dividing instead of multiplying height by stride keeps the check from overflowing. The
    // stride is at least 4 because width and bpp are positive.
    if (!rle && std::size_t(height) > (size - pixelOffset) / stride) bad("truncated pixel data");

    out.bitmap.allocate(width, height);
    if (rle) {
        std::vector<uint8_t> plane;
        if (!decodeRle(f + pixelOffset, size - pixelOffset, bpp, width, height, plane)) bad("damaged run-length data");
        for (int64_t y = 0; y < height; ++y) {
            // The RLE plane is bottom-up, so output row y reads plane row height - 1 - y.
            const uint8_t* s = plane.data() + std::size_t(height - 1 - y) * std::size_t(width);
            uint8_t* d = out.bitmap.scanline(y);
            for (int64_t x = 0; x < width; ++x) {
                const TRGB c = palette[s[x]];
                d[3 * x] = c.r;
                d[3 * x + 1] = c.g;
                d[3 * x + 2] = c.b;
            }
        }
        out.samplesPerPixel = 1;
        out.bitsPerSample = bpp;
        return out;
    }
    out.samplesPerPixel = bpp <= 8 ? 1 : 3;
    out.bitsPerSample = bpp <= 8 ? bpp : 8;
    const TMaskChannel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
    // Alpha is read only from a nonzero fourth mask on 16- or 32-bit data.
    const bool alpha = (bpp == 16 || bpp == 32) && masks[3] != 0;
    if (alpha) out.bitmap.addAlpha();
    bool anyAlpha = false;

    for (int64_t y = 0; y < height; ++y) {
        // Bottom-up files store the last picture row first.
        const uint8_t* s = f + pixelOffset + std::size_t(topDown ? y : height - 1 - y) * stride;
        uint8_t* d = out.bitmap.scanline(y);
        uint8_t* da = alpha ? out.bitmap.alphaScanline(y) : nullptr;
        for (int64_t x = 0; x < width; ++x) {
            TRGB c;
            switch (bpp) {
                // 1-bit indices are packed most significant bit first, 4-bit ones high nibble
                // first.
                case 1: c = palette[(s[x >> 3] >> (7 - (x & 7))) & 1]; break;
                case 4: c = palette[(s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
                case 8: c = palette[s[x]]; break;
                case 24: c = TRGB{s[3 * x + 2], s[3 * x + 1], s[3 * x]}; break;
                case 16:
                case 32: {
                    // Plain 32-bit BI_RGB pixels are read as bytes below, so px matters only for
                    // masked data.
                    const uint32_t px = bpp == 16 ? le16(s + 2 * x) : (hasMaskFields ? le32(s + 4 * x) : 0);
                    if (bpp == 32 && !hasMaskFields) {
                        c = TRGB{s[4 * x + 2], s[4 * x + 1], s[4 * x]};
                    } else {
                        c = TRGB{r(px), g(px), b(px)};
                        if (da) {
                            da[x] = a(px);
                            // Collected for the check after the loop, which drops an alpha plane
                            // that holds nothing but zeros.
                            anyAlpha |= da[x] != 0;
                        }
                    }
                    break;
                }
            }
            d[3 * x] = c.r;
            d[3 * x + 1] = c.g;
            d[3 * x + 2] = c.b;
        }
    }
    // An alpha mask over nothing but zeros is a writer's leftover, not a
    // fully transparent picture.
    if (alpha && !anyAlpha) out.bitmap.removeAlpha();
    return out;
}

void writeBmp(const std::string& path, const TBitmap& bitmap, const TIOParams& params) {
    // Each row is 3 bytes per pixel, padded up to a multiple of four: width 5 gives 15 bytes,
    // rounded up to 16.
    const std::size_t stride = (std::size_t(bitmap.width()) * 3 + 3) & ~std::size_t(3);
    const uint64_t pixelBytes = uint64_t(stride) * uint64_t(bitmap.height());
    const uint64_t fileSize = 14 + 40 + pixelBytes;
    // Every size field in the header is 32 bits wide, so larger files or dimensions cannot be
    // described.
    if (fileSize > 0xFFFFFFFFull || bitmap.width() > INT32_MAX || bitmap.height() > INT32_MAX)
        fail(path, "cannot be written: the picture is too large for BMP");

    uint8_t header[54] = {};
    auto put16 = [&](int at, uint32_t v) { header[at] = uint8_t(v); header[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](int at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, uint32_t(fileSize));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(bitmap.width()));
    put32(22, uint32_t(bitmap.height()));  // positive: bottom-up
    put16(26, 1);
    put16(28, 24);
    put32(34, uint32_t(pixelBytes));
    // Pixels per metre rounded so that they read back as the same dpi.
    auto perMetre = [](int32_t dpi) { return uint32_t(dpi > 0 ? (int64_t(dpi) * 10000 + 127) / 254 : 0); };
    // Example: 72 dpi gives (720000 + 127) / 254 = 2835 per metre, and 2835 * 0.0254 = 72.009
    // reads back as 72.
    put32(38, perMetre(params.dpiX));
    put32(42, perMetre(params.dpiY));

    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) fail(path, "cannot be created");
    bool ok = std::fwrite(header, 1, sizeof header, file.get()) == sizeof header;
    // The buffer is zeroed once and only its first 3 * width bytes are overwritten, so the padding
    // bytes stay zero in every row.
    std::vector<uint8_t> row(stride, 0);
    // Writes the bottom row first, matching the positive height in the header, and stops at the
    // first short write.
    for (int64_t y = bitmap.height() - 1; ok && y >= 0; --y) {
        const uint8_t* s = bitmap.scanline(y);
        for (int64_t x = 0; x < bitmap.width(); ++x) {  // file order is B, G, R
            row[3 * x] = s[3 * x + 2];
            row[3 * x + 1] = s[3 * x + 1];
            row[3 * x + 2] = s[3 * x];
        }
        ok = std::fwrite(row.data(), 1, stride, file.get()) == stride;
    }
    // Closes by hand so that a failed final flush counts as a write error; the unique_ptr deleter
    // would discard fclose's result.
    FILE* raw = file.release();
    if (std::fclose(raw) != 0) ok = false;
    if (!ok) fail(path, "could not be written completely");
}

}  // namespace imagepack::codec
