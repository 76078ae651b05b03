// Build-time tool: writes the generic CMYK profile that the suite ships
// beside its programs. CMYK input without a profile of its own is read
// through it, and the colour-management fallback hands it to iccbinder.
//
// The profile models plain process inks: a pixel's RGB is
// (1 - C)(1 - K), (1 - M)(1 - K), (1 - Y)(1 - K) taken as sRGB; the
// reverse direction separates with full grey-component replacement
// (K = 1 - max(R, G, B)). Both directions are sampled into lookup tables
// against LittleCMS's own sRGB and Lab profiles.
#include <lcms2.h>

#include <algorithm>
#include <cstdio>

namespace {

cmsHTRANSFORM rgbToLab = nullptr;
cmsHTRANSFORM labToRgb = nullptr;

int sampleCmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    const double k = in[3] / 65535.0;
    cmsUInt16Number rgb[3];
    for (int c = 0; c < 3; ++c) {
        const double v = (1.0 - in[c] / 65535.0) * (1.0 - k);
        rgb[c] = cmsUInt16Number(std::clamp(v * 65535.0 + 0.5, 0.0, 65535.0));
    }
    cmsDoTransform(rgbToLab, rgb, out, 1);
    return 1;
}

int sampleLabToCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    cmsUInt16Number rgb[3];
    cmsDoTransform(labToRgb, in, rgb, 1);
    const double r = rgb[0] / 65535.0, g = rgb[1] / 65535.0, b = rgb[2] / 65535.0;
    const double k = 1.0 - std::max({r, g, b});
    const double rest = 1.0 - k;
    const double ink[3] = {rest > 1e-9 ? (rest - r) / rest : 0.0, rest > 1e-9 ? (rest - g) / rest : 0.0,
                           rest > 1e-9 ? (rest - b) / rest : 0.0};
    for (int c = 0; c < 3; ++c) out[c] = cmsUInt16Number(std::clamp(ink[c] * 65535.0 + 0.5, 0.0, 65535.0));
    out[3] = cmsUInt16Number(std::clamp(k * 65535.0 + 0.5, 0.0, 65535.0));
    return 1;
}

bool writeLut(cmsHPROFILE profile, cmsTagSignature tag, int gridPoints, int inputs, int outputs,
              cmsSAMPLER16 sampler) {
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, cmsUInt32Number(inputs), cmsUInt32Number(outputs));
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(gridPoints), cmsUInt32Number(inputs),
                                            cmsUInt32Number(outputs), nullptr);
    if (!lut || !clut || !cmsStageSampleCLut16bit(clut, sampler, nullptr, 0)) return false;
    // The stored form wants curves on both sides of the table: identities.
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(inputs), nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, clut);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(outputs), nullptr));
    const bool ok = cmsWriteTag(profile, tag, lut) != 0;
    cmsPipelineFree(lut);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeGenericCmykProfile <output.icc>\n");
        return 1;
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    rgbToLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    labToRgb = cmsCreateTransform(lab, TYPE_Lab_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);

    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);

    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Generic CMYK Profile");
    cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely");
    bool ok = cmsWriteTag(profile, cmsSigProfileDescriptionTag, description) &&
              cmsWriteTag(profile, cmsSigCopyrightTag, copyright) &&
              cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    ok = ok && writeLut(profile, cmsSigAToB0Tag, 17, 4, 3, sampleCmykToLab) &&
         writeLut(profile, cmsSigBToA0Tag, 17, 3, 4, sampleLabToCmyk);
    ok = ok && cmsMD5computeID(profile) && cmsSaveProfileToFile(profile, argv[1]);

    cmsMLUfree(description);
    cmsMLUfree(copyright);
    cmsCloseProfile(profile);
    cmsDeleteTransform(rgbToLab);
    cmsDeleteTransform(labToRgb);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    if (!ok) {
        std::fprintf(stderr, "makeGenericCmykProfile: the profile could not be written\n");
        return 1;
    }
    return 0;
}
