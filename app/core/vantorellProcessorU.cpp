/*
 * Wraps the correction engine behind IphotoProcessor: adjustment values live as texts in a
 * TworkFlow table, and setEngineSetup converts them key by key into the engine's settings record,
 * while the open, save and process calls forward to the engine and update the status text. Each
 * mapper may append a readable line to adjustmentsDetails. Resize and crop read the original size
 * and resolution the engine holds, so they give meaningful sizes only once an image is open, and
 * crop reads the resize result, so resize must run first. Conversions that would divide by zero or
 * leave the 32-bit range throw EConvertError.
 */
#include "app/core/vantorellProcessorU.h"

#include <cmath>
#include <limits>

#include "helpers/HelperFunctions.h"
#include "platform/imagepack/PackSettings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

using rtl::IntToStr;

// A quotient the resize and crop rules need; a zero divisor (a photo
// without size or resolution, a ratio of zero) fails instead of turning
// into an infinite size.
double quotient(double numerator, double denominator, const char* what) {
    if (denominator == 0) throw rtl::EConvertError(std::string("Division by zero in ") + what);
    return numerator / denominator;
}

// Nearest whole number, halves to even, for a value that must fit a size field.
int32_t roundToInt(double value, const char* what) {
    // Non-finite and out-of-range values throw before the cast, because converting such a double
    // to int32_t is undefined behaviour; inside the range 2.5 becomes 2 and 3.5 becomes 4.
    if (!std::isfinite(value) || value > double(std::numeric_limits<int32_t>::max()) ||
        value < double(std::numeric_limits<int32_t>::min()))
        throw rtl::EConvertError(std::string("Value out of range in ") + what);
    return int32_t(rtl::roundHalfEven(value));
}

const imagepack::TBitmap& emptyBitmap() {
    // A function-local static gives every caller the same empty bitmap, so the bitmap getters can
    // return a reference even when the engine holds no layers.
    static const imagepack::TBitmap empty;
    return empty;
}

}  // namespace

TvantorellProcessor::TvantorellProcessor(const std::string& vantorellApp)
    : workflow(std::make_unique<TworkFlow>()),
      engine(std::make_unique<::engine::TVantorellEngine>(vantorellApp == "kitbench")) {
    if (vantorellApp == "glimora") engine->isglimora = true;
    // The utilities folder always ends with a path delimiter, so file names can be appended to it
    // directly.
    engine->utilsfolder = rtl::IncludeTrailingPathDelimiter(helpers::programFolder());
}

void TvantorellProcessor::initWithDefaults() { workflow->loadDefaults(); }

void TvantorellProcessor::initWithConfigfile(const std::string& filename) { workflow->loadFromFile(filename); }

void TvantorellProcessor::setValue(const std::string& adjustment, const std::string& value) {
    workflow->setAdjustmentValue(adjustment, value);
}

void TvantorellProcessor::openImageFile(const std::string& filename) {
    currentStatus = "Loading input image";
    // Orientation is switched off before openInputImage runs, so it affects this load; any other
    // text leaves the parameter as it was.
    if (isText("autoRotate", "FALSE")) engine->imageToProcess.params().autoOrientation = false;
    engine->inputImageFilename = filename;
    engine->openInputImage();
    currentStatus = "Input image loaded:";
}

void TvantorellProcessor::saveImageFile(const std::string& filename) {
    currentStatus = "Saving output image";
    engine->outputImageFilename = filename;
    // The lowercased extension of the output name becomes the output format, so the same name in
    // upper case selects the same format.
    engine->outputformat = rtl::LowerCase(rtl::ExtractFileExt(filename));
    engine->saveOutputImage();
    currentStatus = "Output image saved";
}

bool TvantorellProcessor::isOKfile(const std::string& filename) {
    return ::engine::TVantorellEngine::checkimagefile(filename);
}

void TvantorellProcessor::processImageFile() { engine->processInputImage(); }

void TvantorellProcessor::needFreshImage() { engine->needFreshImage = true; }

std::string TvantorellProcessor::inputFileType() const {
    switch (engine->imageToProcess.params().fileType) {
        case imagepack::ioRAW:
        case imagepack::ioRAWDLL: return "RAW";
        case imagepack::ioJPEG: return "JPEG";
        case imagepack::ioTIFF: return "TIFF";
        case imagepack::ioBMP: return "BMP";
        case imagepack::ioPNG: return "PNG";
        case imagepack::ioGIF: return "GIF";
        case imagepack::ioPSD: return "PSD";
        // Any file type not listed above reports "RGB".
        default: return "RGB";
    }
}

const imagepack::TBitmap& TvantorellProcessor::originalBitmap() const {
    const auto& view = engine->imageToProcess;
    // With no layer loaded the shared empty bitmap comes back instead of an out-of-range access.
    return view.layerCount() > 0 ? view.layer(0).bitmap : emptyBitmap();
}

const imagepack::TBitmap& TvantorellProcessor::editedBitmap() const {
    const auto& view = engine->imageToProcess;
    // This needs a second layer; with only one layer it returns the empty bitmap, not layer 0.
    return view.layerCount() > 1 ? view.layer(1).bitmap : emptyBitmap();
}

int32_t TvantorellProcessor::currentDPI() const { return engine->imageToProcess.params().dpiX; }

bool manualReconstructionOn(bool automaticExposure, int32_t intensity) {
    return automaticExposure && intensity != 0;
}

std::unique_ptr<TvantorellProcessor> makeGlimoraProcessor() {
    auto processor = std::make_unique<TvantorellProcessor>("glimora");
    processor->initWithDefaults();
    processor->engine->vantorellsoftware = "Vantorell Glimora";
    // Called as a free function, not on this processor's engine.
    imagepack::setColorManagement(false);
    return processor;
}

const Exiv2::ExifData& TvantorellProcessor::exif() const { return engine->imageToProcess.params().exif; }

// Conversions of the table's texts.

bool TvantorellProcessor::readBool(const std::string& key) const { return rtl::StrToBool(workflow->adjustmetValue(key)); }

int32_t TvantorellProcessor::readInt(const std::string& key) const { return rtl::StrToInt(workflow->adjustmetValue(key)); }

int32_t TvantorellProcessor::readRounded(const std::string& key) const {
    // Accepts decimal text and rounds half to even, so "12.5" gives 12; the key names the
    // conversion in any range error.
    return roundToInt(rtl::StrToFloat(workflow->adjustmetValue(key)), key.c_str());
}

// The adjustment mappers, in the order setEngineSetup runs them.

void TvantorellProcessor::setEngineSetup() {
    // Clearing first keeps the detail lists to this run's lines only.
    inputFileDetails.clear();
    adjustmentsDetails.clear();
    outputFileDetails.clear();
    setColorCorrectionSettings();
    setResizeSettings();
    setRotateSettings();
    setStraightenSettings();
    setFlipSettings();
    setCropSettings();
    setSharpenSettings();
    setSoftenSettings();
    setDenoiseSettings();
    setUnsharpMaskSettings();
    setMotionBlurSettings();
    setBlackWhiteSettings();
    setWatermarkSettings();
}

void TvantorellProcessor::setColorCorrectionSettings() {
    auto& s = engine->settings;
    // Chained assignment: one flag drives both white balance and colour-cast removal.
    s.automaticWhiteBalance = s.automatic_color_cast_remove = readBool("autoWB");
    s.automatic_color_cast_remove_level = readRounded("intensity");
    const bool exposureOn = readBool("autoExposure");
    s.automatic_luminosity = s.reconstruct_dark = s.reconstruct_light = exposureOn;
    s.reconstruct_dark_manual_level = ManualReconstructionDarkLevel;
    s.reconstruct_light_manual_level = ManualReconstructionLightLevel;
    s.reconstruct_automatically_dark = s.reconstruct_automatically_light = exposureOn;
    s.reconstruct_automatically_dark_percentile = 0.2;
    s.reconstruct_automatically_light_percentile = 0.1;
    s.reconstruct_dark_light_intensitety = readRounded("intensity");
    s.automaticExposure = readBool("autoExposure");
    s.doDynamicCorrection = readBool("DoDynamicEnhancement");
    s.DynamicCorrection_level = readRounded("intensity");
    s.DynamicCorrection_darkshadow = readBool("DynamicCorrectionDarkShadow");
    s.DynamicCorrection_blur = readRounded("DynamicCorrectionBlur");
    // Intensity 0 overrides every automatic switch set above, but the levels, blur, dark-shadow
    // flag and percentiles keep their values.
    if (readInt("intensity") == 0) {
        s.automatic_luminosity = s.automaticWhiteBalance = s.automaticExposure = false;
        s.doDynamicCorrection = s.automatic_color_cast_remove = false;
        s.reconstruct_dark = s.reconstruct_light = false;
        s.reconstruct_automatically_dark = s.reconstruct_automatically_light = false;
    }
    // Written after the override, so intensity 0 reports Disabled.
    line(std::string("Automatic color correction :") +
         (s.automaticWhiteBalance || s.automaticExposure ? " Enabled" : " Disabled"));
    s.colorCorrectionLevel = readInt("intensity");
    line("Correction intensity : " + IntToStr(s.colorCorrectionLevel) + " %");
    // The pointer table lets one loop fill the ten band fields from keys "eq1" to "eq10".
    int32_t* bands[] = {&s.eq1, &s.eq2, &s.eq3, &s.eq4, &s.eq5, &s.eq6, &s.eq7, &s.eq8, &s.eq9, &s.eq10};
    std::string eqLine = "Color-EQ :";
    for (int band = 0; band < 10; ++band) {
        *bands[band] = readInt("eq" + IntToStr(band + 1));
        eqLine += " " + IntToStr(*bands[band]);
    }
    line(eqLine);
    s.exposure = readInt("exposure");
    line("Exposure : " + IntToStr(s.exposure));
    s.contrast = readInt("contrast");
    line("Contrast : " + IntToStr(s.contrast));
}

void TvantorellProcessor::setResizeSettings() {
    auto& s = engine->settings;
    // A key counts as set unless its text is exactly "0", so "0.0" counts as set.
    const auto isSet = [&](const char* key) { return !isText(key, "0"); };
    const double width = engine->orgXsize;
    const double height = engine->orgYsize;

    if (isSet("dpi")) {
        s.dpi = readInt("dpi");
        line("Resolution : " + IntToStr(engine->orgDPI) + "dpi -> " + workflow->adjustmetValue("dpi") + " dpi");
    }
    bool anySet = false;
    // "dpi" is included, so a resolution change alone turns resizing on.
    for (const char* key : {"scale", "xsize", "ysize", "dpi", "maxHeight", "maxWidth", "portraitHeight", "landscapeWidth"})
        anySet = anySet || isSet(key);
    // With nothing set, resize is off and xsize and ysize keep their previous values.
    if (!anySet) {
        s.resize = false;
        return;
    }

    int32_t w = 0, h = 0;
    bool showLine = true;
    // Keeps the aspect ratio: on 6000x4000 a new height of 1000 gives 1000 / 4000 * 6000 = 1500.
    const auto widthFor = [&](int32_t newHeight) {
        return roundToInt(quotient(newHeight, height, "resize") * width, "resize");
    };
    const auto heightFor = [&](int32_t newWidth) {
        return roundToInt(quotient(newWidth, width, "resize") * height, "resize");
    };
    // The rules run in this order and each later one that applies overwrites w and h: orientation,
    // maxHeight, maxWidth, xsize/ysize, scale, dpi. A square photo passes both orientation tests,
    // so portraitHeight wins over landscapeWidth.
    if (width >= height) {
        showLine = false;
        if (isSet("landscapeWidth")) {
            w = readInt("landscapeWidth");
            h = heightFor(w);
            showLine = true;
        }
    }
    if (width <= height) {
        showLine = false;
        if (isSet("portraitHeight")) {
            h = readInt("portraitHeight");
            w = widthFor(h);
            showLine = true;
        }
    }
    if (isSet("maxHeight")) {
        showLine = false;
        const int32_t limit = readInt("maxHeight");
        // A limit that does not shrink the photo clears showLine and keeps w and h from earlier
        // rules, which are 0x0 when none applied.
        if (limit < height) {
            h = limit;
            w = widthFor(h);
            showLine = true;
        }
    }
    if (isSet("maxWidth")) {
        showLine = false;
        const int32_t limit = readInt("maxWidth");
        if (limit < width) {
            w = limit;
            h = heightFor(w);
            showLine = true;
        }
    }
    if (isSet("ysize") || isSet("xsize")) {
        w = readInt("xsize");
        h = readInt("ysize");
        // A missing side follows the aspect ratio: on 6000x4000, xsize 3000 with ysize 0 gives
        // height 2000.
        if (w == 0) w = widthFor(h);
        if (h == 0) h = heightFor(w);
    }
    if (isSet("scale")) {
        // Whole percents only: scale 50 on 6000x4000 gives 3000x2000.
        const double scale = readInt("scale");
        w = roundToInt(width * (scale / 100), "resize");
        h = roundToInt(height * (scale / 100), "resize");
    }
    if (isSet("dpi")) {
        // The original resolution is the divisor, so a photo whose orgDPI is 0 throws here.
        const double factor = quotient(readInt("dpi"), engine->orgDPI, "resolution");
        // The resolution sets the size only when no earlier rule did: 300 to 150 dpi on 6000x4000
        // gives factor 0.5 and 3000x2000. The sum is taken in 64 bits so large sizes cannot
        // overflow.
        if (int64_t(w) + h == 0) {
            w = roundToInt(width * factor, "resize");
            h = roundToInt(height * factor, "resize");
        }
        showLine = true;
    }
    engine->needFreshImage = true;
    s.resize = true;
    s.xsize = w;
    s.ysize = h;
    if (showLine)
        line("Resize : " + IntToStr(engine->orgXsize) + "x" + IntToStr(engine->orgYsize) + " -> " + IntToStr(w) + "x" +
             IntToStr(h) + " [pixels]");
}

void TvantorellProcessor::setRotateSettings() {
    auto& s = engine->settings;
    if (isText("autoRotate", "FALSE")) line("Automatic image orientation: Disabled ");
    const std::string angle = workflow->adjustmetValue("angle");
    // Only these six exact texts rotate; the stored angle has the opposite sign, so "90" stores
    // -90. Any other text except "0" leaves the previous rotation in place.
    for (const char* turn : {"90", "180", "270", "-90", "-180", "-270"}) {
        if (angle != turn) continue;
        s.rotate = -rtl::StrToInt(angle);
        engine->needFreshImage = true;
        if (s.rotate < 0)
            line("Rotate : " + IntToStr(-s.rotate) + " degrees degrees clockwise");
        else
            line("Rotate : " + IntToStr(s.rotate) + " degrees counter clockwise");
    }
    if (angle == "0") s.rotate = 0;
}

void TvantorellProcessor::setStraightenSettings() {
    auto& s = engine->settings;
    if (isText("strAngle", "0")) {
        s.straighten = 0;
        return;
    }
    const int32_t v = readInt("strAngle");
    // Angles at or beyond 20 either way return without touching the stored value or the details.
    if (v <= -20 || v >= 20) return;
    // Stored with the opposite sign, as in rotation.
    s.straighten = -v;
    engine->needFreshImage = true;
    if (s.straighten < 0)
        line("Straightening : " + IntToStr(v) + " degrees clockwise");
    else
        line("Straightening : " + IntToStr(s.straighten) + " degrees counter clockwise");
}

void TvantorellProcessor::setFlipSettings() {
    auto& s = engine->settings;
    // Only the exact text "TRUE" switches a flip on; any other text switches it off.
    s.mirror = isText("horizontal", "TRUE");
    if (s.mirror) {
        engine->needFreshImage = true;
        line("Flip Horizontally : Enabled");
    }
    s.flip = isText("vertical", "TRUE");
    if (s.flip) {
        engine->needFreshImage = true;
        line("Flip Vertically : Enabled");
    }
}

void TvantorellProcessor::setCropSettings() {
    // Either ratio side being "0" skips cropping and leaves the crop fields as they were.
    if (isText("cropy", "0") || isText("cropx", "0")) return;
    auto& s = engine->settings;
    engine->needFreshImage = true;
    const int32_t a = readInt("cropx");
    const int32_t b = readInt("cropy");
    const double wanted = quotient(a, b, "crop ratio");
    double w = engine->orgXsize, h = engine->orgYsize;
    // The resize target replaces the original size when both its sides are non-zero.
    if (int64_t(s.xsize) * s.ysize != 0) {
        w = s.xsize;
        h = s.ysize;
    }
    const double current = quotient(w, h, "crop");
    int32_t left = 0, top = 0, cropWidth = 0, cropHeight = 0;
    // Ratios are compared at two decimals. 3000x2000 against 16/9: 150 < 178, so the full width
    // stays, height becomes 3000 / 1.777... = 1687.5, which rounds to 1688, and top = (2000 -
    // 1688) / 2 = 156.
    if (roundToInt(current * 100, "crop") < roundToInt(wanted * 100, "crop")) {
        cropWidth = int32_t(w);
        cropHeight = roundToInt(quotient(w, wanted, "crop ratio"), "crop");
        top = roundToInt((h - cropHeight) / 2, "crop");
    } else {
        // The other case keeps the full height: ratio 1/1 on 3000x2000 gives 150 >= 100, width
        // 2000 and left 500.
        cropHeight = int32_t(h);
        cropWidth = roundToInt(h * wanted, "crop");
        left = roundToInt((w - cropWidth) / 2, "crop");
    }
    line("Crop to ratio : " + workflow->adjustmetValue("cropx") + "/" + workflow->adjustmetValue("cropy"));
    s.cropxpos = left;
    s.cropypos = top;
    // The fields hold inclusive right and bottom edges: left 500 with width 2000 gives 2499.
    s.cropwidth = left + cropWidth - 1;
    s.cropheight = top + cropHeight - 1;
}

void TvantorellProcessor::setSharpenSettings() {
    auto& s = engine->settings;
    // Only the exact text "0" turns sharpening off; other text is read as a whole number.
    if (isText("sharpness", "0")) {
        s.sharpening = 0;
        return;
    }
    s.sharpening = readInt("sharpness");
    line("Sharpness : " + workflow->adjustmetValue("sharpness") + "%");
}

void TvantorellProcessor::setSoftenSettings() {
    auto& s = engine->settings;
    if (isText("softness", "0")) {
        s.softening = 0;
        return;
    }
    s.softening = readInt("softness");
    line("Softness : " + workflow->adjustmetValue("softness") + "%");
}

void TvantorellProcessor::setDenoiseSettings() {
    auto& s = engine->settings;
    if (isText("deNoiseAmount", "0")) {
        s.denoise = 0;
        return;
    }
    s.denoise = readInt("deNoiseAmount");
    line("Clean and Noise Remove : " + workflow->adjustmetValue("deNoiseAmount") + "/100%");
}

void TvantorellProcessor::setUnsharpMaskSettings() {
    auto& s = engine->settings;
    if (isText("usmAmount", "0")) {
        s.doUsm = false;
        return;
    }
    s.doUsm = true;
    s.usmAmount = readInt("usmAmount");
    s.usmRadius = readInt("usmRadius");
    s.usmThreshold = readInt("usmThreshold");
    line("Unsharp masking :  Amount = " + workflow->adjustmetValue("usmAmount") + " % Radius = " +
         workflow->adjustmetValue("usmRadius") + " pixels  Threshold = " + workflow->adjustmetValue("usmThreshold"));
}

void TvantorellProcessor::setMotionBlurSettings() {
    if (!isText("mbEnabled", "TRUE")) return;
    auto& s = engine->settings;
    s.domotionBlur = true;
    s.motionBlurAngle = double(readInt("mbAngle"));
    s.motionBlurRadius = readInt("mbDistance");
    // The sigma is a fixed 7, not a table value.
    s.motionBlurSigma = 7;
    line("Motion Blur : Angle = " + workflow->adjustmetValue("mbAngle") + "/360 [degrees]  Distance = " +
         workflow->adjustmetValue("mbDistance") + " pixels");
}

void TvantorellProcessor::setBlackWhiteSettings() {
    auto& s = engine->settings;
    // Black-and-white and watermark values are copied whether or not their switch is on, and add
    // no detail line.
    s.doBWconvert = readBool("bwconvert");
    s.BWred = readInt("bwred");
    s.BWgreen = readInt("bwgreen");
    s.BWblue = readInt("bwblue");
    s.BWcontrast = readInt("bwcontrast");
}

void TvantorellProcessor::setWatermarkSettings() {
    auto& s = engine->settings;
    s.addWatermark = readBool("addWatermark");
    s.watermarkImage = workflow->adjustmetValue("watermarkImage");
    s.watermarkPos = workflow->adjustmetValue("watermarkPos");
    s.watermarkScale = readBool("watermarkScale");
    s.watermarkOpacity = readInt("watermarkOpacity");
}

// The output mappers.

void TvantorellProcessor::setOutputSetup() {
    setColorManagementSettings();
    setXmpSettings();
    setJpegSettings();
    setTiffSettings();
}

void TvantorellProcessor::setColorManagementSettings() {
    auto& s = engine->settings;
    const std::string profile = workflow->adjustmetValue("iccprofile");
    // An empty profile name turns colour management off and leaves the profile, intent and black
    // point fields as they were.
    if (profile.empty()) {
        s.cms = false;
        return;
    }
    s.cms = true;
    s.iccprofile = profile;
    s.intent = workflow->adjustmetValue("renderingIntent");
    s.blackpoint = isText("useBlackPoint", "TRUE");
}

void TvantorellProcessor::setXmpSettings() {
    const std::string xmp = workflow->adjustmetValue("xmpFileName");
    // Without a file name the engine's XMP metadata is left as it was.
    if (!xmp.empty()) engine->setXMPmetadataFromFile(xmp);
}

void TvantorellProcessor::setJpegSettings() {
    // Only the exact text "TRUE" enables optimisation or progressive output.
    engine->setJpegQuality(readInt("jpegquality"), isText("jpegoptimized", "TRUE"), isText("jpegprogressive", "TRUE"));
}

void TvantorellProcessor::setTiffSettings() { engine->setTiffCompression(workflow->adjustmetValue("tiffcompression")); }

}  // namespace glimora
