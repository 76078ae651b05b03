// makeprofiles <folder>
//
// Writes the two sRGB output profiles that ship in the program folder,
// built with LittleCMS at build time rather than kept as binary files:
//   sRGB_IEC61966-2-1_no_black_scaling.icc  sRGB, black at zero
//   sRGB_IEC61966-2-1_black_scaled.icc      sRGB with black lifted to the
//                                           perceptual reference black
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Y of the perceptual reference medium's black, relative to white.
constexpr double ReferenceBlackY = 0.0034731;

bool setTexts(cmsHPROFILE profile, const char* description) {
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    bool ok = cmsMLUsetASCII(text, "en", "US", description) &&
              cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUsetASCII(text, "en", "US", "No copyright, use freely");
    ok = ok && cmsWriteTag(profile, cmsSigCopyrightTag, text);
    cmsMLUfree(text);
    return ok;
}

bool save(cmsHPROFILE profile, const std::string& path) {
    const bool ok = profile && cmsSaveProfileToFile(profile, path.c_str());
    if (!ok) std::fprintf(stderr, "makeprofiles: cannot write %s\n", path.c_str());
    return ok;
}

// sRGB's curve scaled so that 0 maps to the reference black and 1 to white.
cmsHPROFILE makeBlackScaledSrgb() {
    const double scale = 1.0 - ReferenceBlackY;
    const double root = std::pow(scale, 1.0 / 2.4);
    const cmsFloat64Number params[7] = {2.4,           root / 1.055, root * 0.055 / 1.055,
                                        scale / 12.92, 0.04045,      ReferenceBlackY,
                                        ReferenceBlackY};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 5, params);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (profile) setTexts(profile, "sRGB IEC61966-2-1 black scaled");
    return profile;
}

cmsHPROFILE makeSrgb() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (profile) setTexts(profile, "sRGB IEC61966-2-1 no black scaling");
    return profile;
}

bool writeProfile(cmsHPROFILE profile, const std::string& path) {
    const bool ok = save(profile, path);
    if (profile) cmsCloseProfile(profile);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeprofiles <folder>\n");
        return 1;
    }
    const std::string folder = std::string(argv[1]) + "/";
    bool ok = writeProfile(makeSrgb(), folder + "sRGB_IEC61966-2-1_no_black_scaling.icc");
    ok = writeProfile(makeBlackScaledSrgb(), folder + "sRGB_IEC61966-2-1_black_scaled.icc") && ok;
    return ok ? 0 : 1;
}
