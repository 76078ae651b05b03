// Camera RAW through LibRaw: developed to 8-bit sRGB.
#include <libraw/libraw.h>

#include <cstring>
#include <memory>

#include "Codecs.h"

namespace imagepack::codec {

namespace {

// LibRaw reports damaged data through this callback (and would print it);
// a damaged file must fail instead of developing a partial picture.
void onDataError(void* data, const char*, int) { *static_cast<bool*>(data) = true; }

}  // namespace

TDecoded readRaw(const std::string& path, const TRawOptions& options, bool autoOrientation) {
    auto raw = std::make_unique<LibRaw>();
    auto& o = raw->imgdata.params;
    // With both set, LibRaw takes the camera's white balance when the file
    // has one and averages the photo otherwise.
    o.use_camera_wb = options.cameraWhiteBalance ? 1 : 0;
    o.use_auto_wb = options.autoWhiteBalance ? 1 : 0;
    o.user_qual = options.quickInterpolation ? 0 : options.quality;
    o.threshold = float(options.noiseThreshold);
    o.output_bps = 8;
    o.output_color = 1;  // sRGB
    o.user_flip = autoOrientation ? -1 : 0;
    bool damaged = false;
    raw->set_dataerror_handler(onDataError, &damaged);

    auto check = [&](int rc, const char* step) {
        if (rc != LIBRAW_SUCCESS)
            fail(path, std::string("is not a readable camera RAW file (") + step + "): " + libraw_strerror(rc));
    };
    check(raw->open_file(path.c_str()), "open");
    // Refuse absurd sizes before anything large is allocated.
    const int64_t rw = raw->imgdata.sizes.raw_width, rh = raw->imgdata.sizes.raw_height;
    if (rw <= 0 || rh <= 0 || rw * rh > MaxBitmapPixels) fail(path, "is not a readable camera RAW file: invalid size");
    check(raw->unpack(), "unpack");
    if (damaged) fail(path, "is not a readable camera RAW file: damaged data");
    check(raw->dcraw_process(), "develop");
    if (damaged) fail(path, "is not a readable camera RAW file: damaged data");
    int rc = LIBRAW_SUCCESS;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&rc);
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> guard(image, LibRaw::dcraw_clear_mem);
    check(rc, "output");
    if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (image->colors != 3 && image->colors != 1))
        fail(path, "is not a readable camera RAW file: unexpected output");
    const std::size_t expected = std::size_t(image->width) * image->height * image->colors;
    if (image->data_size < expected) fail(path, "is not a readable camera RAW file: short output");

    TDecoded out;
    out.bitmap.allocate(image->width, image->height);
    for (int64_t y = 0; y < image->height; ++y) {
        const uint8_t* s = image->data + std::size_t(y) * image->width * image->colors;
        uint8_t* d = out.bitmap.scanline(y);
        if (image->colors == 3)
            std::memcpy(d, s, std::size_t(image->width) * 3);
        else
            for (int64_t x = 0; x < image->width; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
    }
    out.samplesPerPixel = 3;
    out.bitsPerSample = 8;
    out.orientationApplied = true;
    out.metadataFromFile = true;
    return out;
}

}  // namespace imagepack::codec
