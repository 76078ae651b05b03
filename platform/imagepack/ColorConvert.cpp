// Colour conversion on load through LittleCMS.
#include <lcms2.h>

#include <fstream>
#include <iterator>

#include "Codecs.h"
#include "PackSettings.h"

namespace imagepack::codec {

namespace {

std::string readProfileFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// lcms reports damaged profiles through this handler; a bad profile simply
// fails to open, which callers handle.
void quietLcms(cmsContext, cmsUInt32Number, const char*) {}

cmsHPROFILE openProfile(const std::string& bytes) {
    static const bool quiet = (cmsSetLogErrorHandler(quietLcms), true);
    (void)quiet;
    if (bytes.empty()) return nullptr;
    return cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
}

// A transform from the profile to sRGB, or null when the profile is unusable
// or of another colour space.
cmsHTRANSFORM transformToSrgb(const std::string& profileBytes, cmsColorSpaceSignature space,
                              cmsUInt32Number inputFormat) {
    cmsHPROFILE source = openProfile(profileBytes);
    if (!source) return nullptr;
    cmsHTRANSFORM t = nullptr;
    if (cmsGetColorSpace(source) == space) {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        // No cache: the same transform is used from several threads.
        t = cmsCreateTransform(source, inputFormat, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL,
                               cmsFLAGS_NOCACHE);
        cmsCloseProfile(srgb);
    }
    cmsCloseProfile(source);
    return t;
}

}  // namespace

TCmykConverter::TCmykConverter(const std::string& embeddedProfile, bool inverted) : inverted_(inverted) {
    const cmsUInt32Number format = inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8;
    if (useCmykProfile()) transform_ = transformToSrgb(embeddedProfile, cmsSigCmykData, format);
    if (!transform_)
        transform_ = transformToSrgb(readProfileFile(genericCmykProfilePath()), cmsSigCmykData, format);
}

TCmykConverter::~TCmykConverter() {
    if (transform_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

void TCmykConverter::convert(const uint8_t* cmyk, uint8_t* rgb, int64_t pixelCount) const {
    if (transform_) {
        constexpr int64_t Chunk = 4096;
        const int64_t chunks = (pixelCount + Chunk - 1) / Chunk;
#pragma omp parallel for schedule(static)
        for (int64_t i = 0; i < chunks; ++i) {
            const int64_t first = i * Chunk;
            const int64_t n = std::min(Chunk, pixelCount - first);
            cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), cmyk + first * 4, rgb + first * 3,
                           cmsUInt32Number(n));
        }
        return;
    }
    // No profile at all: the plain ink formula, (255 - C) * (255 - K) / 255.
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < pixelCount; ++i) {
        const uint8_t* s = cmyk + 4 * i;
        const int k = inverted_ ? s[3] : 255 - s[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = inverted_ ? s[c] : 255 - s[c];
            rgb[3 * i + c] = uint8_t((ink * k + 127) / 255);
        }
    }
}

void convertProfileToSrgb(TBitmap& bitmap, const std::string& profile) {
    cmsHTRANSFORM t = transformToSrgb(profile, cmsSigRgbData, TYPE_RGB_8);
    if (!t) return;
    const int64_t h = bitmap.height();
#pragma omp parallel for schedule(static)
    for (int64_t y = 0; y < h; ++y)
        cmsDoTransform(t, bitmap.scanline(y), bitmap.scanline(y), cmsUInt32Number(bitmap.width()));
    cmsDeleteTransform(t);
}

}  // namespace imagepack::codec
