// JPEG 2000 (JP2 boxes or a bare codestream) through OpenJPEG.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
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

}  // namespace

TDecoded readJp2(const std::string& path) {
    unsigned char head[12] = {};
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) fail(path, "cannot be opened");
        in.read(reinterpret_cast<char*>(head), sizeof head);
    }
    const bool codestream = head[0] == 0xFF && head[1] == 0x4F;
    std::string error;
    TOpj opj;
    opj.codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_set_error_handler(opj.codec, onOpjError, &error);
    opj_set_warning_handler(opj.codec, onOpjQuiet, nullptr);
    opj_set_info_handler(opj.codec, onOpjQuiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(opj.codec, &parameters)) fail(path, "is not a readable JPEG 2000 file");
    opj.stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    if (!opj.stream) fail(path, "cannot be opened");
    if (!opj_read_header(opj.stream, opj.codec, &opj.image) || !opj.image)
        fail(path, "is not a readable JPEG 2000 file: " + error);
    opj_image_t* img = opj.image;
    if (img->x1 <= img->x0 || img->y1 <= img->y0 || img->numcomps < 1)
        fail(path, "is not a readable JPEG 2000 file: invalid size");
    TDecoded out;
    const int64_t width = int64_t(img->x1) - img->x0, height = int64_t(img->y1) - img->y0;
    out.bitmap.allocate(width, height);  // refuses absurd sizes before decoding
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
