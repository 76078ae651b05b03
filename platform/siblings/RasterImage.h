#pragma once
// Pixels as a file stores them, before any colour conversion: the colour
// tools must know whether the data is grey, RGB or CMYK to pick a profile
// that fits, so nothing here turns everything into RGB the way the image
// pack does.
#include <cstdint>
#include <string>
#include <vector>

namespace siblings {

enum class TColorModel { Grey, RGB, CMYK };

struct TRasterImage {
    int32_t width = 0;
    int32_t height = 0;
    TColorModel model = TColorModel::RGB;
    int32_t colorChannels = 3;   // 1, 3 or 4, follows model
    int32_t extraChannels = 0;   // alpha and other samples after the colours
    int32_t bytesPerSample = 1;  // 1 or 2 (native byte order)
    // CMYK stored with 0 for full ink (Adobe JPEG convention): the
    // transform reads and writes it inverted.
    bool cmykInverted = false;
    std::string iccProfile;      // embedded profile, empty when none
    // Resolution as stored; unit 2 inches, 3 centimetres, 0/1 none.
    double resolutionX = 0, resolutionY = 0;
    int32_t resolutionUnit = 0;
    int32_t tiffCompression = 1;  // TIFF compression tag; 1 none
    std::vector<uint8_t> pixels; // interleaved rows, no padding

    int32_t samplesPerPixel() const { return colorChannels + extraChannels; }
    size_t rowBytes() const {
        return static_cast<size_t>(width) * samplesPerPixel() * bytesPerSample;
    }
};

inline int32_t channelsOf(TColorModel model) {
    return model == TColorModel::Grey ? 1 : model == TColorModel::RGB ? 3 : 4;
}

}  // namespace siblings
