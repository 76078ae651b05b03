// Photoshop files: our own reader of the composite picture and our own
// layered writer. The reader faces outside input: every length and count
// is checked against the bytes that are really there.
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>

#include "Codecs.h"
#include "platform/rtl/SysUtils.h"

namespace imagepack::codec {

namespace {

// Largest width or height accepted on read and on write.
constexpr int64_t MaxPsdSide = 30000;

// A bounds-checked big-endian reader over the whole file.
class TReader {
public:
    // Holds references, so the byte vector and the path must outlive the reader.
    TReader(const std::vector<uint8_t>& bytes, const std::string& path) : b_(bytes), path_(path) {}
    std::size_t pos() const { return pos_; }
    std::size_t left() const { return b_.size() - pos_; }
    void need(std::size_t n) const {
        if (n > left()) fail(path_, "is not a readable PSD: truncated");
    }
    // Seeking exactly to the end is allowed, and any later read then fails as truncated.
    void seek(std::size_t p) {
        if (p > b_.size()) fail(path_, "is not a readable PSD: truncated");
        pos_ = p;
    }
    void skip(std::size_t n) { need(n); pos_ += n; }
    // The returned pointer points into the file buffer, and `need` has already guaranteed that n
    // bytes are there.
    const uint8_t* take(std::size_t n) { need(n); const uint8_t* p = b_.data() + pos_; pos_ += n; return p; }
    uint8_t u8() { return *take(1); }
    uint16_t u16() { const uint8_t* p = take(2); return uint16_t((p[0] << 8) | p[1]); }
    uint32_t u32() { const uint8_t* p = take(4); return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

private:
    const std::vector<uint8_t>& b_;
    const std::string& path_;
    std::size_t pos_ = 0;
};

// PackBits: n >= 0 copies n + 1 bytes, n < 0 repeats the next byte 1 - n
// times, -128 is nothing. Returns false when the data does not fit.
bool unpackBits(const uint8_t* src, std::size_t srcLen, uint8_t* dst, std::size_t dstLen) {
    // A count byte of 0xFE (-2) followed by 'A' writes "AAA". A count byte of 0x01 followed by two
    // bytes copies those two. Any source bytes left over once dst is full are ignored.
    std::size_t i = 0, o = 0;
    while (o < dstLen) {
        if (i >= srcLen) return false;
        const int8_t n = int8_t(src[i++]);
        if (n >= 0) {
            const std::size_t count = std::size_t(n) + 1;
            // Both the source and the remaining output must hold the literal run; otherwise the
            // row is reported as damaged.
            if (count > srcLen - i || count > dstLen - o) return false;
            std::memcpy(dst + o, src + i, count);
            i += count;
            o += count;
        } else if (n != -128) {
            const std::size_t count = std::size_t(1 - n);
            if (i >= srcLen || count > dstLen - o) return false;
            std::memset(dst + o, src[i++], count);
            o += count;
        }
    }
    return true;
}

// Runs of 2 to 128 equal bytes become a repeat code. Everything else becomes literals of up to 128
// bytes. "AAAB" becomes 0xFE 'A' 0x00 'B'.
void packBits(const uint8_t* src, std::size_t n, std::vector<uint8_t>& out) {
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && src[i + run] == src[i]) ++run;
        if (run >= 2) {
            // A run of 128 is stored as 1 - 128 = -127 (0x81), the longest repeat PackBits allows.
            out.push_back(uint8_t(int8_t(1 - int(run))));
            out.push_back(src[i]);
            i += run;
            continue;
        }
        std::size_t lit = 1;  // up to the next pair of equal bytes
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && src[i + lit] == src[i + lit + 1])) ++lit;
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), src + i, src + i + lit);
        i += lit;
    }
}

// Walks the "8BIM" resource blocks up to `end` and keeps the resolution, ICC, IPTC, EXIF and XMP
// blocks. It stops at the first other signature or at a size that would run past `end`.
void readResources(TReader& r, std::size_t end, TDecoded& out) {
    // 12 bytes is the smallest block header: signature 4, id 2, name 2, size 4.
    while (r.pos() + 12 <= end) {
        const uint8_t* sig = r.take(4);
        if (std::memcmp(sig, "8BIM", 4) != 0) break;
        const uint16_t id = r.u16();
        const std::size_t nameLen = r.u8();
        // The length byte and the name together fill an even count. An empty name takes 2 bytes in
        // all, and a 3-character name takes 4.
        r.skip(nameLen + ((nameLen + 1) & 1));  // Pascal name padded to even
        const uint32_t size = r.u32();
        // min() keeps the subtraction from wrapping if the name skip has already gone past `end`.
        if (size > end - std::min(end, r.pos())) break;
        const std::size_t start = r.pos();
        const char* data = reinterpret_cast<const char*>(r.take(size));
        switch (id) {
            // Bytes 0..3 hold the horizontal and bytes 8..11 the vertical resolution. 0x00480000 /
            // 65536 gives 72.
            case 0x03ED:  // resolution: 16.16 fixed pixels per inch
                if (size >= 16) {
                    const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
                    const uint32_t h = (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
                    const uint32_t v = (uint32_t(p[8]) << 24) | (p[9] << 16) | (p[10] << 8) | p[11];
                    out.resX = h / 65536.0;
                    out.resY = v / 65536.0;
                    out.resUnit = TResolutionUnit::Inch;
                }
                break;
            case 0x040F: out.icc.assign(data, size); break;
            case 0x0404: out.iptcIim.assign(data, size); break;
            case 0x0422: out.exifTiff.assign(data, size); break;
            case 0x0424: out.xmp.assign(data, size); break;
            default: break;
        }
        // Each block's data is padded to an even length.
        r.seek(start + size + (size & 1));
    }
}

}  // namespace

TDecoded readPsd(const std::string& path) {
    const std::vector<uint8_t> file = readWholeFile(path);
    TReader r(file, path);
    auto bad = [&](const char* why) { fail(path, std::string("is not a readable PSD: ") + why); };
    // Signature and version 1. The 6 bytes skipped next are reserved.
    if (std::memcmp(r.take(4), "8BPS", 4) != 0 || r.u16() != 1) bad("no Photoshop header");
    r.skip(6);
    const uint16_t channels = r.u16();
    const uint32_t height = r.u32(), width = r.u32();
    const uint16_t depth = r.u16(), mode = r.u16();
    if (channels < 1 || channels > 56) bad("invalid channel count");
    if (width < 1 || height < 1 || width > MaxPsdSide || height > MaxPsdSide) bad("invalid size");
    if (depth != 8 && depth != 16) bad("unsupported depth");
    // Mode 1 has one colour channel, mode 3 has three, and mode 4 has four, converted as CMYK. Any
    // other mode is refused.
    const int colourChannels = mode == 1 ? 1 : mode == 3 ? 3 : mode == 4 ? 4 : 0;
    if (colourChannels == 0) bad("unsupported colour mode");
    if (channels < colourChannels) bad("too few channels for the colour mode");

    const uint32_t modeDataLen = r.u32();
    r.skip(modeDataLen);
    TDecoded out;
    const uint32_t resourcesLen = r.u32();
    // The whole resources section must be present before its end is trusted. The seek afterwards
    // ignores where parsing stopped.
    r.need(resourcesLen);
    const std::size_t resourcesEnd = r.pos() + resourcesLen;
    readResources(r, resourcesEnd, out);
    r.seek(resourcesEnd);
    const uint32_t layersLen = r.u32();
    // Layer and mask data are skipped; only the composite image is read.
    r.skip(layersLen);

    // The composite: every channel's rows one after another.
    const uint16_t compression = r.u16();
    // 16-bit samples take 2 bytes each.
    const std::size_t bytesPerRow = std::size_t(width) * (depth / 8);
    const std::size_t rows = std::size_t(channels) * height;
    const std::size_t colourRows = std::size_t(colourChannels) * height;
    // The file must hold the data that the header promises before any
    // memory is taken for it: raw rows in full, run-length rows by their
    // byte counts, each at least what PackBits needs for a row.
    std::vector<uint16_t> counts;
    if (compression == 0) {
        // Raw data must be complete for every channel, including extra channels that are never
        // decoded.
        r.need(rows * bytesPerRow);
    } else if (compression == 1) {
        r.need(rows * 2);
        counts.resize(rows);
        for (std::size_t i = 0; i < rows; ++i) counts[i] = r.u16();
        // Each PackBits code emits at most 128 bytes and takes at least 2, so a row of 300 bytes
        // needs at least 6. Smaller counts cannot fill a row.
        const std::size_t leastPerRow = 2 * ((bytesPerRow + 127) / 128);
        std::size_t total = 0;
        // Only the colour rows are decoded, so only their counts are checked and summed.
        for (std::size_t i = 0; i < colourRows; ++i) {
            if (counts[i] < leastPerRow) bad("damaged compressed data");
            total += counts[i];
        }
        r.need(total);
    } else {
        bad("unsupported compression");
    }
    out.bitmap.allocate(width, height);
    out.samplesPerPixel = colourChannels;
    out.bitsPerSample = depth;
    // Only the colour channels are decoded; extra channels are skipped.
    std::vector<uint8_t> planes(std::size_t(colourChannels) * height * width);
    std::vector<uint8_t> row(bytesPerRow);
    if (compression == 0) {
        for (std::size_t c = 0; c < std::size_t(colourChannels); ++c)
            for (std::size_t y = 0; y < height; ++y) {
                const uint8_t* s = r.take(bytesPerRow);
                uint8_t* d = planes.data() + (c * height + y) * width;
                // PSD samples are big-endian, so the first byte of a 16-bit sample is its high
                // byte.
                for (std::size_t x = 0; x < width; ++x) d[x] = s[x * (depth / 8)];  // high byte of 16-bit
            }
    } else {
        for (std::size_t c = 0; c < std::size_t(colourChannels); ++c)
            for (std::size_t y = 0; y < height; ++y) {
                const std::size_t n = counts[c * height + y];
                const uint8_t* s = r.take(n);
                if (!unpackBits(s, n, row.data(), bytesPerRow)) bad("damaged compressed data");
                uint8_t* d = planes.data() + (c * height + y) * width;
                for (std::size_t x = 0; x < width; ++x) d[x] = row[x * (depth / 8)];
            }
    }

    // Planes are stored channel after channel, each width * height bytes.
    const std::size_t plane = std::size_t(width) * height;
    if (colourChannels == 4) {
        std::vector<uint8_t> cmyk(std::size_t(width) * 4);
        const TCmykConverter converter(out.icc, true);  // Photoshop stores 255 - ink
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) cmyk[4 * x + c] = planes[c * plane + y * width + x];
            converter.convert(cmyk.data(), out.bitmap.scanline(int64_t(y)), width);
        }
        // The embedded profile describes the CMYK data and is dropped once the pixels are
        // converted.
        out.icc.clear();
    } else {
        for (std::size_t y = 0; y < height; ++y) {
            uint8_t* d = out.bitmap.scanline(int64_t(y));
            for (std::size_t x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    d[3 * x + c] = planes[(colourChannels == 1 ? 0 : c) * plane + y * width + x];
        }
        // A grey profile no longer fits the RGB pixels, so it is dropped; an RGB file keeps its
        // profile.
        if (colourChannels == 1) out.icc.clear();
    }
    return out;
}

namespace {

// Appends big-endian values to `b`. reserve32 and patch32 fill in section lengths once the section
// has been written.
class TWriter {
public:
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) { u8(uint8_t(v >> 8)); u8(uint8_t(v)); }
    void u32(uint32_t v) { u16(uint16_t(v >> 16)); u16(uint16_t(v)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void text(const char* s, std::size_t n) { b.insert(b.end(), s, s + n); }
    void bytes(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
    // Writes a 32-bit length later: returns where it goes.
    std::size_t reserve32() { const std::size_t at = b.size(); u32(0); return at; }
    void patch32(std::size_t at, uint32_t v) {
        b[at] = uint8_t(v >> 24); b[at + 1] = uint8_t(v >> 16); b[at + 2] = uint8_t(v >> 8); b[at + 3] = uint8_t(v);
    }
    std::vector<uint8_t> b;
};

// One channel as PSD stores it RLE-compressed: row byte counts, then rows.
std::vector<uint8_t> rleChannel(int64_t width, int64_t height,
                                const std::function<uint8_t(int64_t, int64_t)>& sample) {
    // Counts are 2-byte big-endian values, one per row, followed by all the packed rows in order.
    std::vector<uint8_t> counts, data, row(static_cast<std::size_t>(width)), packed;
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) row[std::size_t(x)] = sample(x, y);
        packed.clear();
        packBits(row.data(), row.size(), packed);
        counts.push_back(uint8_t(packed.size() >> 8));
        counts.push_back(uint8_t(packed.size()));
        data.insert(data.end(), packed.begin(), packed.end());
    }
    counts.insert(counts.end(), data.begin(), data.end());
    return counts;
}

// Operations with no case here are written as "norm". ielXFader shares soft light's key.
const char* blendKey(TBlendOperation op) {
    switch (op) {
        case ielOverlay: return "over";
        case ielXFader:
        case ielSoftLight: return "sLit";
        case ielScreen: return "scrn";
        case ielMIN: return "dark";
        case ielExclusion: return "smud";
        case ielDiv: return "div ";
        case ielLuminosity: return "lum ";
        case ielSaturation: return "sat ";
        case ielColor: return "colr";
        default: return "norm";
    }
}

// UTF-8 to UTF-16 code units (invalid bytes become '?').
std::u16string utf16(const std::string& s) {
    // "é" (C3 A9) decodes to 0xE9. U+1F600 becomes 0xD83D 0xDE00. A lead byte that fits no
    // pattern, or a sequence cut short at the end, gives '?' and advances one byte.
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        uint32_t cp = '?';
        std::size_t len = 1;
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 6 && i + 1 < s.size()) { cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F); len = 2; }
        else if ((c >> 4) == 14 && i + 2 < s.size()) { cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F); len = 3; }
        else if ((c >> 3) == 30 && i + 3 < s.size()) { cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F); len = 4; }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

// The composite of the visible layers over white, by plain alpha blending.
TBitmap composite(const std::vector<const TImageLayer*>& layers, int64_t width, int64_t height) {
    // Layers are painted in list order onto white, each at its posX and posY, with parts off the
    // canvas dropped.
    TBitmap canvas(width, height);
    canvas.fill(TRGB{255, 255, 255});
    for (const TImageLayer* layer : layers) {
        if (!layer->visible || layer->bitmap.empty()) continue;
        const TBitmap& bmp = layer->bitmap;
        // Opacity 0.5, transparency 255 and alpha 128 give a = 0.5 * 128 / 255, about 0.25.
        const double strength = std::clamp(layer->opacity, 0.0, 1.0) / 255.0;
        for (int64_t y = 0; y < bmp.height(); ++y) {
            const int64_t cy = y + layer->posY;
            if (cy < 0 || cy >= height) continue;
            const uint8_t* s = bmp.scanline(y);
            uint8_t* d = canvas.scanline(cy);
            for (int64_t x = 0; x < bmp.width(); ++x) {
                const int64_t cx = x + layer->posX;
                if (cx < 0 || cx >= width) continue;
                const int alpha = bmp.hasAlpha() ? bmp.alphaScanline(y)[x] : 255;
                const double a = strength * std::min(layer->transparency, alpha);
                for (int c = 0; c < 3; ++c) {
                    const double v = s[3 * x + c] * a + d[3 * cx + c] * (1 - a);
                    // The result is rounded half-to-even and clamped to 0..255 before storing.
                    d[3 * cx + c] = uint8_t(std::clamp<int64_t>(rtl::roundHalfEven(v), 0, 255));
                }
            }
        }
    }
    return canvas;
}

}  // namespace

// The first layer's size fixes the canvas. The whole file is built in memory and only then
// written.
void writePsd(const std::string& path, const std::vector<const TImageLayer*>& layers, const TIOParams& params) {
    if (layers.empty() || layers[0]->bitmap.empty()) fail(path, "cannot be written: the picture is empty");
    const int64_t width = layers[0]->bitmap.width(), height = layers[0]->bitmap.height();
    // Every layer and the canvas must fit PSD's size limit before anything is built.
    for (const TImageLayer* l : layers)
        if (l->bitmap.width() > MaxPsdSide || l->bitmap.height() > MaxPsdSide || width > MaxPsdSide ||
            height > MaxPsdSide)
            fail(path, "cannot be written: the picture is too large for PSD");

    TWriter w;
    w.text("8BPS", 4);
    w.u16(1);
    w.text("\0\0\0\0\0\0", 6);
    // Three channels at 8 bits per channel.
    w.u16(3);
    w.u32(uint32_t(height));
    w.u32(uint32_t(width));
    w.u16(8);
    w.u16(3);  // RGB
    w.u32(0);  // no colour mode data

    // Image resources: the resolution and the colour profile.
    const std::size_t resources = w.reserve32();
    w.text("8BIM", 4);
    w.u16(0x03ED);
    // An empty name is its length byte plus one pad byte.
    w.u16(0);  // empty name, padded
    // The 16 bytes are the horizontal resolution (16.16), two unit words, the vertical resolution,
    // and two more unit words. 72 dpi is written as 0x00480000.
    w.u32(16);
    // A resolution below 1 is written as 1.
    w.u32(uint32_t(std::max(params.dpiX, 1)) << 16);
    w.u16(1);  // shown in pixels per inch
    w.u16(1);
    w.u32(uint32_t(std::max(params.dpiY, 1)) << 16);
    w.u16(1);
    w.u16(1);
    // The colour profile the pixels are in, so that colour-managed viewers
    // show them as they are.
    if (!params.iccProfile.empty() && params.iccProfile.size() < UINT32_MAX) {
        w.text("8BIM", 4);
        w.u16(0x040F);
        w.u16(0);
        w.u32(uint32_t(params.iccProfile.size()));
        w.text(params.iccProfile.data(), params.iccProfile.size());
        if (params.iccProfile.size() & 1) w.u8(0);
    }
    // A section length never counts its own 4 bytes.
    w.patch32(resources, uint32_t(w.b.size() - resources - 4));

    // Layers.
    const std::size_t layerAndMask = w.reserve32();
    const std::size_t layerInfo = w.reserve32();
    w.u16(uint16_t(layers.size()));
    // PSD puts every layer record before any channel data, so the channel data is kept until all
    // records are written.
    std::vector<std::vector<std::vector<uint8_t>>> channelData;
    for (const TImageLayer* l : layers) {
        const TBitmap& bmp = l->bitmap;
        const int64_t lw = bmp.width(), lh = bmp.height();
        std::vector<std::vector<uint8_t>> chans;
        const auto alpha = [&](int64_t x, int64_t y) { return bmp.hasAlpha() ? bmp.alphaScanline(y)[x] : uint8_t(255); };
        // Alpha is written first, under channel id -1. A bitmap without alpha is written fully
        // opaque.
        chans.push_back(rleChannel(lw, lh, alpha));
        for (int c = 0; c < 3; ++c)
            chans.push_back(rleChannel(lw, lh, [&](int64_t x, int64_t y) { return bmp.scanline(y)[3 * x + c]; }));

        // Bounds are top, left, bottom, right.
        w.i32(int32_t(l->posY));
        w.i32(int32_t(l->posX));
        w.i32(int32_t(l->posY + lh));
        w.i32(int32_t(l->posX + lw));
        w.u16(4);
        const int16_t ids[4] = {-1, 0, 1, 2};
        for (int c = 0; c < 4; ++c) {
            w.u16(uint16_t(ids[c]));
            // Each channel's length includes the 2-byte compression code written with it later.
            w.u32(uint32_t(2 + chans[std::size_t(c)].size()));
        }
        w.text("8BIM", 4);
        w.text(blendKey(l->operation), 4);
        // Opacity 0.5 and transparency 200 are written as 100.
        const double opacity = std::clamp(l->opacity, 0.0, 1.0) * std::clamp(l->transparency, 0, 255);
        w.u8(uint8_t(rtl::roundHalfEven(opacity)));
        w.u8(0);                            // clipping: base
        w.u8(l->visible ? 0 : 0x02);        // bit 1: hidden
        w.u8(0);
        const std::size_t extra = w.reserve32();
        w.u32(0);  // no layer mask
        w.u32(0);  // no blending ranges
        // Pascal name in plain ASCII, padded to a multiple of 4 with its length byte.
        std::string ascii;
        // Bytes outside printable ASCII, including every UTF-8 byte, become '_'.
        for (char ch : l->name) ascii.push_back((uint8_t(ch) < 0x80 && uint8_t(ch) >= 0x20) ? ch : '_');
        if (ascii.size() > 255) ascii.resize(255);
        w.u8(uint8_t(ascii.size()));
        w.text(ascii.data(), ascii.size());
        // "ab" takes 3 bytes with its length and gets one pad byte; "abc" takes exactly 4 and gets
        // none.
        for (std::size_t n = ascii.size() + 1; n % 4 != 0; ++n) w.u8(0);
        // The full name in Unicode.
        const std::u16string name = utf16(l->name);
        w.text("8BIMluni", 8);
        // 3 code units need 4 + 6 bytes, plus 2 pad bytes, for 12.
        const std::size_t luniLen = 4 + 2 * name.size() + ((name.size() & 1) ? 2 : 0);
        w.u32(uint32_t(luniLen));
        w.u32(uint32_t(name.size()));
        for (char16_t ch : name) w.u16(uint16_t(ch));
        if (name.size() & 1) w.u16(0);
        w.patch32(extra, uint32_t(w.b.size() - extra - 4));
        channelData.push_back(std::move(chans));
    }
    // Channel data follows in the same order as the layer records.
    for (const auto& chans : channelData)
        for (const auto& c : chans) {
            w.u16(1);  // RLE
            w.bytes(c);
        }
    // The layer info section is padded to an even length.
    if ((w.b.size() - layerInfo - 4) & 1) w.u8(0);
    w.patch32(layerInfo, uint32_t(w.b.size() - layerInfo - 4));
    w.u32(0);  // no global layer mask
    w.patch32(layerAndMask, uint32_t(w.b.size() - layerAndMask - 4));

    // The composite, RLE: all row counts first, then the rows of R, G, B.
    const TBitmap merged = composite(layers, width, height);
    w.u16(1);
    std::vector<uint8_t> counts, data, row(static_cast<std::size_t>(width)), packed;
    // All the row counts for R, then for G, then for B come first, followed by the rows in the
    // same order.
    for (int c = 0; c < 3; ++c)
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* s = merged.scanline(y);
            for (int64_t x = 0; x < width; ++x) row[std::size_t(x)] = s[3 * x + c];
            packed.clear();
            packBits(row.data(), row.size(), packed);
            counts.push_back(uint8_t(packed.size() >> 8));
            counts.push_back(uint8_t(packed.size()));
            data.insert(data.end(), packed.begin(), packed.end());
        }
    w.bytes(counts);
    w.bytes(data);

    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) fail(path, "cannot be created");
    bool ok = std::fwrite(w.b.data(), 1, w.b.size(), file.get()) == w.b.size();
    // Both the write and the close must succeed, since buffered data may fail only on close.
    if (std::fclose(file.release()) != 0) ok = false;
    if (!ok) fail(path, "could not be written completely");
}

}  // namespace imagepack::codec
