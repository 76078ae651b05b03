/*
 * Reads and writes JPEG files as TRasterImage through libjpeg, keeping the stored colour model,
 * the ICC profile and the JFIF density. Both functions turn libjpeg errors into EJpegError. Scope
 * guards release the codec object and the FILE when such a throw unwinds.
 */
#include "platform/siblings/JpegRaster.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace siblings {

namespace {

// libjpeg's default error handler ends the process; ours turns the
// message into an exception (every frame in between keeps unwind data).
[[noreturn]] void throwJpegError(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    throw EJpegError(message);
}
// Warnings and trace messages are dropped; only fatal errors reach the caller, as exceptions.
void ignoreJpegMessage(j_common_ptr) {}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<FILE, FileCloser>;

// ICC profiles are carried in APP2 markers, possibly split over several of them.
constexpr int IccMarker = JPEG_APP0 + 2;

}  // namespace

TRasterImage readJpeg(const std::string& path) {
    TFile file(std::fopen(path.c_str(), "rb"));
    if (!file) throw EJpegError("cannot open " + path);

    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = throwJpegError;
    jerr.output_message = ignoreJpegMessage;
    jpeg_create_decompress(&cinfo);
    // Declared after file, so on any exit the decompressor is destroyed before the FILE closes.
    struct Destroy {
        jpeg_decompress_struct* c;
        ~Destroy() { jpeg_destroy_decompress(c); }
    } destroy{&cinfo};

    jpeg_stdio_src(&cinfo, file.get());
    // This call must come before jpeg_read_header, or the APP2 markers are not kept for
    // jpeg_read_icc_profile. The 0xFFFF limit keeps each marker whole.
    jpeg_save_markers(&cinfo, IccMarker, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    TRasterImage image;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        image.model = TColorModel::Grey;
        cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    // libjpeg converts YCCK to CMYK. An Adobe marker means the CMYK samples are stored inverted,
    // and the flag records this for the transform.
    case JCS_CMYK:
    case JCS_YCCK:
        image.model = TColorModel::CMYK;
        cinfo.out_color_space = JCS_CMYK;
        image.cmykInverted = cinfo.saw_Adobe_marker;
        break;
    default:
        image.model = TColorModel::RGB;
        cinfo.out_color_space = JCS_RGB;
        break;
    }
    image.colorChannels = channelsOf(image.model);

    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(&cinfo, &icc, &iccLength) && icc) {
        image.iccProfile.assign(reinterpret_cast<const char*>(icc), iccLength);
        // libjpeg assembles the profile in memory from malloc and leaves freeing it to the caller.
        std::free(icc);
    }
    if (cinfo.saw_JFIF_marker && cinfo.density_unit != 0 && cinfo.X_density && cinfo.Y_density) {
        // JFIF unit 1 (per inch) maps to unit 2, and unit 2 (per centimetre) maps to 3. Unit 0 or
        // a zero density leaves the raster without a resolution.
        image.resolutionUnit = cinfo.density_unit == 1 ? 2 : 3;
        image.resolutionX = cinfo.X_density;
        image.resolutionY = cinfo.Y_density;
    }

    jpeg_start_decompress(&cinfo);
    image.width = static_cast<int32_t>(cinfo.output_width);
    image.height = static_cast<int32_t>(cinfo.output_height);
    // The output size and the component count are known only after jpeg_start_decompress.
    if (cinfo.output_components != image.colorChannels)
        throw EJpegError("unexpected number of components in " + path);
    image.pixels.resize(image.rowBytes() * static_cast<size_t>(image.height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.pixels.data() + image.rowBytes() * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return image;
}

void writeJpeg(const TRasterImage& image, const std::string& path, int quality) {
    // 16-bit samples and extra channels are rejected before the file is opened, so no file is
    // created for them.
    if (image.bytesPerSample != 1 || image.extraChannels != 0)
        throw EJpegError("JPEG holds 8-bit colour samples only");
    TFile file(std::fopen(path.c_str(), "wb"));
    if (!file) throw EJpegError("cannot create " + path);

    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = throwJpegError;
    jerr.output_message = ignoreJpegMessage;
    jpeg_create_compress(&cinfo);
    struct Destroy {
        jpeg_compress_struct* c;
        ~Destroy() { jpeg_destroy_compress(c); }
    } destroy{&cinfo};

    jpeg_stdio_dest(&cinfo, file.get());
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = image.colorChannels;
    // in_color_space must be set before jpeg_set_defaults, which derives the JPEG colour space
    // from it.
    cinfo.in_color_space = image.model == TColorModel::Grey  ? JCS_GRAYSCALE
                           : image.model == TColorModel::RGB ? JCS_RGB
                                                             : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // A factor of 1 on every component means no chroma subsampling.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (image.resolutionUnit == 2 || image.resolutionUnit == 3) {
        auto density = [](double value) {
            // Each density is rounded to nearest and clamped to 1..65535: 299.6 becomes 300, and
            // 0.2 becomes 1.
            return static_cast<UINT16>(value < 1 ? 1 : value > 65535 ? 65535 : value + 0.5);
        };
        cinfo.density_unit = image.resolutionUnit == 2 ? 1 : 2;
        cinfo.X_density = density(image.resolutionX);
        cinfo.Y_density = density(image.resolutionY);
    }
    jpeg_start_compress(&cinfo, TRUE);
    // The profile has to be written after jpeg_start_compress and before the first scanline.
    if (!image.iccProfile.empty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(image.iccProfile.data()),
                               static_cast<unsigned int>(image.iccProfile.size()));

    // CMYK JPEGs carry an Adobe marker, and readers take their samples as
    // inverted (0 = full ink).
    const bool invert = image.model == TColorModel::CMYK && !image.cmykInverted;
    // The scratch row is sized only when inverting. For example, a stored 40 is written as 215.
    std::vector<uint8_t> inverted(invert ? image.rowBytes() : 0);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* source = image.pixels.data() + image.rowBytes() * static_cast<size_t>(y);
        JSAMPROW row = const_cast<JSAMPROW>(source);
        if (invert) {
            for (size_t i = 0; i < inverted.size(); ++i) inverted[i] = static_cast<uint8_t>(255 - source[i]);
            row = inverted.data();
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // libjpeg writes through the buffered FILE, so a write error shows only after the flush.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        throw EJpegError("cannot write " + path);
}

}  // namespace siblings
