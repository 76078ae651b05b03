// GIF: our own reader of the first frame, with its transparency. Every
// block length and LZW code is checked against what the file holds.
#include <algorithm>
#include <cstring>

#include "Codecs.h"

namespace imagepack::codec {

namespace {

// Forward-only cursor over the file's bytes. Each read checks the remaining length and otherwise
// ends through bad(), which never returns. It keeps references, so the byte vector and path must
// outlive it.
class TGifReader {
public:
    TGifReader(const std::vector<uint8_t>& b, const std::string& path) : b_(b), path_(path) {}
    [[noreturn]] void bad(const char* why) const { fail(path_, std::string("is not a readable GIF: ") + why); }
    uint8_t u8() {
        if (pos_ >= b_.size()) bad("truncated");
        return b_[pos_++];
    }
    // Little-endian. The low byte is read into its own variable first, because the two operands of
    // | could otherwise be evaluated in either order.
    uint16_t u16() { const uint8_t lo = u8(); return uint16_t(lo | (u8() << 8)); }
    const uint8_t* take(std::size_t n) {
        // Written as n > size - pos rather than pos + n > size so a large n cannot overflow; pos_
        // never passes the size.
        if (n > b_.size() - pos_) bad("truncated");
        const uint8_t* p = b_.data() + pos_;
        pos_ += n;
        return p;
    }
    // Sub-blocks are a length byte and that many bytes, ended by a zero length byte, which is
    // consumed too.
    void skipSubBlocks() {
        for (uint8_t n = u8(); n != 0; n = u8()) take(n);
    }
    // The image data sub-blocks joined.
    std::vector<uint8_t> subBlocks() {
        std::vector<uint8_t> data;
        for (uint8_t n = u8(); n != 0; n = u8()) {
            const uint8_t* p = take(n);
            data.insert(data.end(), p, p + n);
        }
        return data;
    }

private:
    const std::vector<uint8_t>& b_;
    const std::string& path_;
    std::size_t pos_ = 0;
};

// Variable-length LZW as GIF uses it; fills exactly `count` indices or fails.
bool decodeLzw(const std::vector<uint8_t>& data, int minCodeSize, std::vector<uint8_t>& out, std::size_t count) {
    // Codes are at most 12 bits wide, so the 4096-entry tables bound every code; minCodeSize 11
    // makes clear 2048.
    if (minCodeSize < 1 || minCodeSize > 11) return false;
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<uint16_t> prefix(4096);
    std::vector<uint8_t> suffix(4096), stack(4097);
    // Codes start one bit wider than the minimum, e.g. minCodeSize 2: clear 4, end 5, first free
    // code 6, 3-bit codes.
    int codeSize = minCodeSize + 1, next = clear + 2, previous = -1;
    uint8_t first = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    std::size_t in = 0;
    out.clear();
    // Grown as codes arrive: the count comes from the header.
    out.reserve(std::min<std::size_t>(count, data.size() * 8));
    for (int i = 0; i < clear; ++i) suffix[std::size_t(i)] = uint8_t(i);
    while (out.size() < count) {
        while (bitCount < codeSize) {
            if (in >= data.size()) return false;
            // Bits are packed least significant first: each new byte goes above the bits still
            // held.
            bits |= uint32_t(data[in++]) << bitCount;
            bitCount += 8;
        }
        const int code = int(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        // Clear resets the width and forgets the added entries; the next code must be a literal.
        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) return false;  // ended before the picture was complete
        std::size_t depth = 0;
        int c = code;
        if (previous < 0) {
            // The first code after a clear must be a literal index below clear.
            if (code >= clear) return false;
            out.push_back(uint8_t(code));
            first = uint8_t(code);
            previous = code;
            continue;
        }
        // Code next is the one entry the decoder may not hold yet; anything beyond it, or next
        // once the table is full, is damaged data.
        if (code > next || (code == next && next >= 4096)) return false;
        if (code == next) {  // the KwKwK case
            // The string is the previous string plus its own first index, so that index goes on
            // the stack and the chain is walked from previous.
            stack[depth++] = first;
            c = previous;
        }
        // Walks the chain back through prefixes, collecting suffixes in reverse; the depth check
        // stops a looping chain at the table size.
        while (c >= clear) {
            if (depth >= 4096) return false;
            stack[depth++] = suffix[std::size_t(c)];
            c = prefix[std::size_t(c)];
        }
        // The chain ends in a literal, the string's first index. The new entry and a later KwKwK
        // case need it, and the stack is then emitted in reading order, with output past count
        // dropped.
        first = uint8_t(c);
        stack[depth++] = first;
        while (depth > 0 && out.size() < count) out.push_back(stack[--depth]);
        // The new entry is the previous string plus this string's first index. When next reaches 1
        // << codeSize the width grows, up to 12 bits; once 4096 entries exist, nothing is added
        // until a clear.
        if (next < 4096) {
            prefix[std::size_t(next)] = uint16_t(previous);
            suffix[std::size_t(next)] = first;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        previous = code;
    }
    return true;
}

}  // namespace

TDecoded readGif(const std::string& path) {
    const std::vector<uint8_t> file = readWholeFile(path);
    TGifReader r(file, path);
    const uint8_t* sig = r.take(6);
    if (std::memcmp(sig, "GIF87a", 6) != 0 && std::memcmp(sig, "GIF89a", 6) != 0) r.bad("no GIF header");
    // The logical screen size; it grows below when the frame reaches past it.
    int64_t screenW = r.u16(), screenH = r.u16();
    const uint8_t flags = r.u8();
    r.u8();  // background index
    r.u8();  // aspect
    std::vector<TRGB> globalPalette;
    if (flags & 0x80) {
        // Bit 0x80 flags a table of 2 << (flags & 7) colours, e.g. flags & 7 = 7 gives 256
        // colours, 768 bytes.
        const std::size_t n = std::size_t(2) << (flags & 7);
        const uint8_t* p = r.take(n * 3);
        for (std::size_t i = 0; i < n; ++i) globalPalette.push_back(TRGB{p[3 * i], p[3 * i + 1], p[3 * i + 2]});
    }
    int transparentIndex = -1;
    // Blocks are walked up to the first image descriptor, and only that frame is decoded; a
    // trailer before it means there is no picture.
    for (;;) {
        const uint8_t block = r.u8();
        if (block == 0x3B) r.bad("no picture");
        if (block == 0x21) {
            const uint8_t label = r.u8();
            if (label == 0xF9) {
                const uint8_t len = r.u8();
                const uint8_t* g = r.take(len);
                // Graphic control extension: bit 0 of its first byte flags transparency and its
                // fourth byte is the index; a later one before the image overrides it.
                if (len >= 4 && (g[0] & 1)) transparentIndex = g[3];
                r.skipSubBlocks();
            } else {
                r.skipSubBlocks();
            }
            continue;
        }
        if (block != 0x2C) r.bad("unknown block");
        const int64_t left = r.u16(), top = r.u16(), w = r.u16(), h = r.u16();
        const uint8_t imageFlags = r.u8();
        // A local table replaces the global one for this frame.
        std::vector<TRGB> palette = globalPalette;
        if (imageFlags & 0x80) {
            const std::size_t n = std::size_t(2) << (imageFlags & 7);
            const uint8_t* p = r.take(n * 3);
            palette.clear();
            for (std::size_t i = 0; i < n; ++i) palette.push_back(TRGB{p[3 * i], p[3 * i + 1], p[3 * i + 2]});
        }
        if (palette.empty()) r.bad("no colour table");
        palette.resize(256);  // indices past the table read black
        if (w == 0 || h == 0) r.bad("empty frame");
        // E.g. a screen 10 wide and a frame at left 5, width 8, widen the picture to 13.
        if (screenW < left + w) screenW = left + w;
        if (screenH < top + h) screenH = top + h;
        const int minCode = r.u8();
        const std::vector<uint8_t> data = r.subBlocks();

        // The frame is decoded before the picture is allocated: its data,
        // not its header, shows how large it really is.
        if (std::size_t(w) * std::size_t(h) > std::size_t(MaxBitmapPixels)) r.bad("picture too large");
        std::vector<uint8_t> indices;
        // Exactly w * h indices must come out, or the data counts as damaged.
        if (!decodeLzw(data, minCode, indices, std::size_t(w) * std::size_t(h))) r.bad("damaged picture data");
        TDecoded out;
        out.bitmap.allocate(screenW, screenH);
        // Alpha is needed when a colour is transparent or the frame leaves part of the screen
        // uncovered; it starts at 0, so those parts are transparent.
        const bool alpha = transparentIndex >= 0 || left > 0 || top > 0 || w < screenW || h < screenH;
        if (alpha) out.bitmap.addAlpha(0);
        // Interlaced rows come in four passes.
        std::vector<int64_t> rowOrder;
        if (imageFlags & 0x40) {
            // Every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1; e.g. h =
            // 5 gives 0, 4, 2, 1, 3, and decoded row i goes to rowOrder[i].
            for (int64_t y = 0; y < h; y += 8) rowOrder.push_back(y);
            for (int64_t y = 4; y < h; y += 8) rowOrder.push_back(y);
            for (int64_t y = 2; y < h; y += 4) rowOrder.push_back(y);
            for (int64_t y = 1; y < h; y += 2) rowOrder.push_back(y);
        } else {
            for (int64_t y = 0; y < h; ++y) rowOrder.push_back(y);
        }
        for (int64_t i = 0; i < h; ++i) {
            const int64_t y = top + rowOrder[std::size_t(i)];
            uint8_t* d = out.bitmap.scanline(y);
            uint8_t* a = alpha ? out.bitmap.alphaScanline(y) : nullptr;
            for (int64_t x = 0; x < w; ++x) {
                // Indices are in decoding order, so data row i is read, not picture row y.
                const uint8_t index = indices[std::size_t(i * w + x)];
                const TRGB c = palette[index];
                d[3 * (left + x)] = c.r;
                d[3 * (left + x) + 1] = c.g;
                d[3 * (left + x) + 2] = c.b;
                // Without a transparency flag transparentIndex stays -1 and matches no index.
                if (a) a[left + x] = index == transparentIndex ? 0 : 255;
            }
        }
        // Reported as one 8-bit sample per pixel, since the source is paletted.
        out.samplesPerPixel = 1;
        out.bitsPerSample = 8;
        return out;
    }
}

}  // namespace imagepack::codec
