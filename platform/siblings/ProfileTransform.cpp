/*
 * Builds a LittleCMS transform from the photo's input profile to a chosen output profile and runs
 * it over the whole raster in one call. Both profiles are checked against the colour models before
 * they are linked. The result raster takes the output profile's model, with the photo's size,
 * extra channels and resolution.
 */
#include "platform/siblings/ProfileTransform.h"

#include <lcms2.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace siblings {

namespace {

// LittleCMS handles are void pointers, so these deleters close them on every exit, including
// throws.
struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using TProfile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TTransform = std::unique_ptr<void, TransformDeleter>;

std::string readProfileFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EProfileError("cannot read the profile " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TProfile openProfile(const std::string& bytes, const std::string& what) {
    TProfile profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    if (!profile) throw EProfileError("not a colour profile: " + what);
    return profile;
}

// Grey without a profile is taken as sRGB-encoded grey.
TProfile makeSrgbGrey() {
    const cmsFloat64Number srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    // Builds a parametric curve from srgbCurve, and from it a grey profile with the D50 white
    // point. The curve is freed once the profile is built.
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    TProfile profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    if (!profile) throw EProfileError("cannot build a grey profile");
    return profile;
}

// Returns false for any space other than grey, RGB or CMYK, and both callers treat that as a
// mismatch.
bool modelOfSpace(cmsColorSpaceSignature space, TColorModel& model) {
    switch (space) {
    case cmsSigGrayData: model = TColorModel::Grey; return true;
    case cmsSigRgbData: model = TColorModel::RGB; return true;
    case cmsSigCmykData: model = TColorModel::CMYK; return true;
    default: return false;
    }
}

const char* modelName(TColorModel model) {
    return model == TColorModel::Grey ? "grey" : model == TColorModel::RGB ? "RGB" : "CMYK";
}

cmsUInt32Number pixelFormat(TColorModel model, int32_t extra, int32_t bytes, bool inverted) {
    const cmsUInt32Number space = model == TColorModel::Grey ? PT_GRAY
                                  : model == TColorModel::RGB ? PT_RGB
                                                              : PT_CMYK;
    // Packs the LittleCMS format word. Flavour 1 makes LittleCMS read or write the samples
    // inverted, as Adobe CMYK stores them.
    return COLORSPACE_SH(space) | CHANNELS_SH(channelsOf(model)) | EXTRA_SH(extra) |
           BYTES_SH(bytes) | FLAVOR_SH(inverted ? 1 : 0);
}

}  // namespace

TRasterImage convertToProfile(const TRasterImage& photo, const TIccBinderOptions& options,
                              int32_t outputBytesPerSample) {
    TProfile input;
    // The first source that applies wins, so an -i profile replaces even an embedded one. CMYK has
    // no assumed default.
    if (!options.inputProfile.empty())
        input = openProfile(readProfileFile(options.inputProfile), options.inputProfile);
    else if (!photo.iccProfile.empty())
        input = openProfile(photo.iccProfile, "the embedded profile");
    else if (photo.model == TColorModel::RGB)
        input.reset(cmsCreate_sRGBProfile());
    else if (photo.model == TColorModel::Grey)
        input = makeSrgbGrey();
    else
        throw EProfileError("CMYK data without a CMYK profile");

    TColorModel inputModel;
    // An RGB profile given for a grey photo, or an embedded profile that disagrees with the stored
    // data, stops here before any linking.
    if (!modelOfSpace(cmsGetColorSpace(input.get()), inputModel) || inputModel != photo.model)
        throw EProfileError(std::string("the photo holds ") + modelName(photo.model) +
                            " data, which the input profile does not describe");

    const std::string outputBytes = readProfileFile(options.outputProfile);
    TProfile output = openProfile(outputBytes, options.outputProfile);
    TColorModel outputModel;
    // Link and abstract profiles are refused, because the result needs a device colour space as
    // its model.
    if (!modelOfSpace(cmsGetColorSpace(output.get()), outputModel) ||
        cmsGetDeviceClass(output.get()) == cmsSigLinkClass ||
        cmsGetDeviceClass(output.get()) == cmsSigAbstractClass)
        throw EProfileError("the output profile is not a grey, RGB or CMYK device profile");

    TRasterImage result;
    result.width = photo.width;
    result.height = photo.height;
    result.model = outputModel;
    result.colorChannels = channelsOf(outputModel);
    result.extraChannels = photo.extraChannels;
    result.bytesPerSample = outputBytesPerSample ? outputBytesPerSample : photo.bytesPerSample;
    // Inversion carries over only to CMYK output. An inverted CMYK photo converted to RGB gives
    // plain RGB.
    result.cmykInverted = photo.cmykInverted && outputModel == TColorModel::CMYK;
    result.resolutionX = photo.resolutionX;
    result.resolutionY = photo.resolutionY;
    result.resolutionUnit = photo.resolutionUnit;
    result.tiffCompression = photo.tiffCompression;
    // The embedded profile is the output file's exact bytes.
    if (options.embedProfile) result.iccProfile = outputBytes;

    // COPY_ALPHA makes LittleCMS pass through the extra channels, which both formats declare in
    // equal number.
    cmsUInt32Number flags = cmsFLAGS_COPY_ALPHA;
    if (options.blackPointCompensation) flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
    TTransform transform(cmsCreateTransform(
        input.get(),
        pixelFormat(photo.model, photo.extraChannels, photo.bytesPerSample, photo.cmykInverted),
        output.get(),
        pixelFormat(outputModel, result.extraChannels, result.bytesPerSample, result.cmykInverted),
        static_cast<cmsUInt32Number>(options.intent), flags));
    // A null transform, for example from an unknown intent number, is reported here.
    if (!transform) throw EProfileError("the two profiles cannot be linked with this intent");

    result.pixels.resize(result.rowBytes() * static_cast<size_t>(result.height));
    const size_t inRow = photo.rowBytes();
    const size_t outRow = result.rowBytes();
    // A single call converts every row. The line strides are the unpadded row widths in bytes, and
    // the plane strides are 0 because samples are interleaved.
    cmsDoTransformLineStride(transform.get(), photo.pixels.data(), result.pixels.data(),
                             static_cast<cmsUInt32Number>(photo.width),
                             static_cast<cmsUInt32Number>(photo.height),
                             static_cast<cmsUInt32Number>(inRow),
                             static_cast<cmsUInt32Number>(outRow), 0, 0);
    return result;
}

}  // namespace siblings
