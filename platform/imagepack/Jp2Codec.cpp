// JPEG 2000 (JP2 boxes or a bare codestream) through OpenJPEG.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>
#include <fstream>
#include <memory>

#include "Codecs.h"

namespace imagepack::codec {

namespace {

void onOpjError(const char* msg, void* user) {
    auto* text = static_cast<std::string*>(user);
    if (text && text->empty()) *text = msg;
}
void onOpjQuiet(const char*, void*) {}

struct TOpj {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~TOpj() {
        if (image) opj_image_destroy(image);
        if (stream) opj_stream_destroy(stream);
        if (codec) opj_destroy_codec(codec);
    }
};

// Reads big-endian fields of an open file; false past its end.
bool readBe(std::ifstream& in, uint64_t at, int bytes, uint64_t& value) {
    unsigned char b[8] = {};
    in.clear();
    in.seekg(std::streamoff(at));
    if (!in.read(reinterpret_cast<char*>(b), bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | b[i];
    return true;
}

// A codestream holds at least one tile-part of every tile its size header
// declares, each inside the file. Walking the tile-part headers costs a
// few reads per tile; a header patched to a larger picture declares tiles
// that are not there, and such a file fails before anything is decoded.
bool allTilesPresent(const std::string& path, uint64_t fileSize) {
    std::ifstream in(path, std::ios::binary);
    // Find the codestream: directly at the start, or in the contiguous
    // codestream box of a JP2 file.
    uint64_t at = 0, v = 0;
    if (!readBe(in, 0, 2, v)) return false;
    if (v != 0xFF4F) {
        for (;;) {
            uint64_t length = 0, type = 0;
            if (!readBe(in, at, 4, length) || !readBe(in, at + 4, 4, type)) return false;
            uint64_t header = 8;
            if (length == 1) {
                if (!readBe(in, at + 8, 8, length)) return false;
                header = 16;
            } else if (length == 0) {
                length = fileSize - at;
            }
            if (type == 0x6A703263) {  // 'jp2c'
                at += header;
                break;
            }
            if (length < header) return false;
            at += length;
        }
        if (!readBe(in, at, 2, v) || v != 0xFF4F) return false;
    }
    // SIZ follows SOC: picture and tile grid.
    uint64_t xs, ys, xo, yo, xt, yt, xto, yto;
    const uint64_t siz = at + 2;
    if (!readBe(in, siz, 2, v) || v != 0xFF51 || !readBe(in, siz + 6, 4, xs) || !readBe(in, siz + 10, 4, ys) ||
        !readBe(in, siz + 14, 4, xo) || !readBe(in, siz + 18, 4, yo) || !readBe(in, siz + 22, 4, xt) ||
        !readBe(in, siz + 26, 4, yt) || !readBe(in, siz + 30, 4, xto) || !readBe(in, siz + 34, 4, yto))
        return false;
    if (xt == 0 || yt == 0 || xs <= xto || ys <= yto) return false;
    const uint64_t tiles = ((xs - xto + xt - 1) / xt) * ((ys - yto + yt - 1) / yt);
    if (tiles > 65535) return false;  // tile indices are 16-bit
    // Main-header markers up to the first tile-part.
    at = siz;
    for (;;) {
        if (!readBe(in, at, 2, v)) return false;
        if (v == 0xFF90) break;
        uint64_t length = 0;
        if ((v >> 8) != 0xFF || !readBe(in, at + 2, 2, length) || length < 2) return false;
        at += 2 + length;
    }
    std::vector<bool> seen(tiles, false);
    uint64_t found = 0;
    while (readBe(in, at, 2, v) && v == 0xFF90) {
        uint64_t index = 0, length = 0;
        if (!readBe(in, at + 4, 2, index) || !readBe(in, at + 6, 4, length)) return false;
        if (index >= tiles) return false;
        if (!seen[index]) {
            seen[index] = true;
            ++found;
        }
        if (length == 0) break;  // the last tile-part runs to the end
        if (length < 14 || length > fileSize - at) return false;
        at += length;
    }
    return found == tiles;
}

}  // namespace

TDecoded readJp2(const std::string& path) {
    unsigned char head[12] = {};
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) fail(path, "cannot be opened");
        in.read(reinterpret_cast<char*>(head), sizeof head);
    }
    const bool codestream = head[0] == 0xFF && head[1] == 0x4F;
    std::error_code sizeError;
    const uintmax_t fileSize = std::filesystem::file_size(path, sizeError);
    if (sizeError || !allTilesPresent(path, fileSize))
        fail(path, "is not a readable JPEG 2000 file: tiles of the picture are missing");
    std::string error;
    TOpj opj;
    opj.codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_set_error_handler(opj.codec, onOpjError, &error);
    opj_set_warning_handler(opj.codec, onOpjQuiet, nullptr);
    opj_set_info_handler(opj.codec, onOpjQuiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(opj.codec, &parameters)) fail(path, "is not a readable JPEG 2000 file");
    // A damaged codestream fails rather than decoding into a partial picture.
    opj_decoder_set_strict_mode(opj.codec, OPJ_TRUE);
    opj.stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    if (!opj.stream) fail(path, "cannot be opened");
    if (!opj_read_header(opj.stream, opj.codec, &opj.image) || !opj.image)
        fail(path, "is not a readable JPEG 2000 file: " + error);
    opj_image_t* img = opj.image;
    if (img->x1 <= img->x0 || img->y1 <= img->y0 || img->numcomps < 1)
        fail(path, "is not a readable JPEG 2000 file: invalid size");
    TDecoded out;
    const int64_t width = int64_t(img->x1) - img->x0, height = int64_t(img->y1) - img->y0;
    out.bitmap.allocateUninitialized(width, height);  // refuses absurd sizes before decoding
    if (!opj_decode(opj.codec, opj.stream, img) || !opj_end_decompress(opj.codec, opj.stream))
        fail(path, "is not a readable JPEG 2000 file: " + error);

    const unsigned comps = img->numcomps;
    const bool grey = comps < 3;
    const bool alpha = comps == 2 || comps >= 4;
    for (unsigned c = 0; c < comps; ++c)
        if (!img->comps[c].data || img->comps[c].w == 0 || img->comps[c].h == 0 || img->comps[c].prec < 1 ||
            img->comps[c].prec > 31)
            fail(path, "is not a readable JPEG 2000 file: damaged component");
    out.samplesPerPixel = grey ? 1 : 3;
    out.bitsPerSample = int32_t(img->comps[0].prec);
    if (alpha) out.bitmap.addAlpha();
    // A sample of component c at picture pixel (x, y), scaled to 8 bits;
    // subsampled components are read at their nearest sample.
    auto sample = [&](unsigned c, int64_t x, int64_t y) -> uint8_t {
        const opj_image_comp_t& comp = img->comps[c];
        const int64_t cx = std::min<int64_t>(x / std::max<OPJ_UINT32>(comp.dx, 1), comp.w - 1);
        const int64_t cy = std::min<int64_t>(y / std::max<OPJ_UINT32>(comp.dy, 1), comp.h - 1);
        int64_t v = comp.data[std::size_t(cy) * comp.w + std::size_t(cx)];
        if (comp.sgnd) v += int64_t(1) << (comp.prec - 1);
        const int64_t max = (int64_t(1) << comp.prec) - 1;
        v = std::clamp<int64_t>(v, 0, max);
        return uint8_t((v * 255 + max / 2) / max);
    };
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* d = out.bitmap.scanline(y);
        for (int64_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) d[3 * x + c] = sample(grey ? 0 : unsigned(c), x, y);
            if (alpha) out.bitmap.alphaScanline(y)[x] = sample(grey ? 1 : 3, x, y);
        }
    }
    if (img->icc_profile_buf && img->icc_profile_len > 0 && !grey)
        out.icc.assign(reinterpret_cast<const char*>(img->icc_profile_buf), img->icc_profile_len);
    out.metadataFromFile = !codestream;
    return out;
}

}  // namespace imagepack::codec
