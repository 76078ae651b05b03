#include "engine/vantorellEngineV4.h"

#include <exiv2/exiv2.hpp>

#include "engine/vantorellEngineV4_geometry.h"
#include "platform/imagepack/FileFormat.h"
#include "platform/imagepack/ImageError.h"
#include "platform/imagepack/PackSettings.h"

namespace engine {

using imagepack::TImageView;

TVantorellEngine::TVantorellEngine(bool iskitbench) {
    // Colour management off while the views are set up; the colour
    // analysis switches it on again below and the programs switch it off
    // right after construction.
    imagepack::setColorManagement(false);

    // Working view: layer 0 the photo as opened, layer 1 the edited photo.
    imageToProcess.setBackground({0, 0, 0});
    imageToProcess.addLayer();
    imageToProcess.setCurrentLayer(0);
    // Storage view: the photo as opened and three cached results.
    for (int i = 0; i < 3; ++i) storageImage.addLayer();
    storageImage.setCurrentLayer(0);

    imagepack::setDefaultResolution(72);

    inputImageFilename.clear();
    outputImageFilename.clear();
    outputformat = ".jpg";
    jpegquality = 95;
    glimora_memory_fix = false;
    isglimora = false;
    kitbenchEngine = iskitbench;

    // Camera RAW: the camera's white balance, full-quality demosaicing with
    // light wavelet denoising; orientation from EXIF.
    imagepack::TRawOptions& raw = imageToProcess.params().raw;
    raw.cameraWhiteBalance = true;
    raw.quickInterpolation = false;
    raw.quality = 3;
    raw.autoWhiteBalance = true;
    raw.noiseThreshold = 100;
    imageToProcess.params().autoOrientation = true;

    vantorellsoftware = DefaultEngineSoftware;
    vantorellColorCorrection = std::make_unique<TColorCorrection>();
    imagepack::setUseCmykProfile(true);
    settings.resetSettings();
}

TVantorellEngine::~TVantorellEngine() = default;

namespace {

// Degrees of an EXIF GPS coordinate (its first rational); 0 when absent.
double gpsDegrees(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() < 1) return 0.0;
    const Exiv2::Rational degrees = it->toRational(0);
    if (degrees.second == 0) return 0.0;
    return double(degrees.first) / double(degrees.second);
}

// Readers that meet a version-less GPS block need the identifier to take
// the coordinates at all.
void fixGpsVersion(Exiv2::ExifData& exif) {
    if (gpsDegrees(exif, "Exif.GPSInfo.GPSLatitude") > 0.0 &&
        gpsDegrees(exif, "Exif.GPSInfo.GPSLongitude") > 0.0) {
        auto version = Exiv2::Value::create(Exiv2::unsignedByte);
        version->read("2 0 0 0");
        exif["Exif.GPSInfo.GPSVersionID"].setValue(version.get());
    }
}

}  // namespace

void TVantorellEngine::openInputImage() {
    settings.resetSettings();
    needFreshImage = false;
    // The last photo's measurement, should nothing have taken it.
    whiteBalanceMeasurement.reset();
    photoNoise.reset();

    while (imageToProcess.layerCount() > 2) imageToProcess.removeLayer(2);
    imageToProcess.setCurrentLayer(0);

    // The probe asks identify while the pack decodes; the tool's destructor
    // joins the thread on every exit path, a failed load included.
    fixDpiValueTool = std::make_unique<TfixDpiValueTool>();
    fixDpiValueTool->fixedDpiValueReady = false;
    fixDpiValueTool->inputImageFile = inputImageFilename;
    fixDpiValueTool->toolFolder = utilsfolder;
    fixDpiValueTool->Start();
    struct ProbeRelease {
        std::unique_ptr<TfixDpiValueTool>& tool;
        ~ProbeRelease() { tool.reset(); }
    } release{fixDpiValueTool};

    // A photo the pack cannot decode ends the run here: processing and
    // saving an empty picture would report success for nothing.
    imageToProcess.loadFromFile(inputImageFilename);
    if (imageToProcess.bitmap().empty())
        throw imagepack::EImageError("Input image format not supported");
    // The editor processes every photo right after opening it, nearly
    // always with the colour cast removed: the measurement starts now and
    // runs beside the rest of the opening.
    if (isglimora)
        whiteBalanceMeasurement.emplace(imageToProcess.layer(0).bitmap, channelsOfNoise(), utilProgram("hueleveller"));

    originalKept = false;
    if (keepsOriginalAtOpen()) keepOriginal();

    fixGpsVersion(imageToProcess.params().exif);

    const imagepack::TBitmap& loaded = imageToProcess.layer(0).bitmap;
    orgXsize = int32_t(loaded.width());
    orgYsize = int32_t(loaded.height());
    orgDPI = imageToProcess.params().dpiX;

    colorcast_coeff_red = 1.0L;
    colorcast_coeff_green = 1.0L;
    colorcast_coeff_blue = 1.0L;
    colorcast_calculated = false;
    storedAnalysis.reset();
    editedIsStoredAs = -1;
    colorcast_tempImage_created = false;
    luminance_tempImage_created = false;
    dynamics_tempImage_created = false;
    runned_once = false;
    latest_colorCast_value = settings.automatic_color_cast_remove;
    latest_luminance_value = settings.automatic_luminosity;
    latest_dynamics_value = settings.doDynamicCorrection;
    latest_intensitety_value = settings.colorCorrectionLevel;
    latest_dynamicsdarkshadow_value = settings.DynamicCorrection_darkshadow;
    latest_dynamicsblur_value = settings.DynamicCorrection_blur;

    // A very large photo turns the main program's engine into command-line
    // behaviour for good: four cached copies would not fit. (64-bit
    // product: a 32-bit one wraps for photos above two gigapixels.)
    if (isglimora && !kitbenchEngine && int64_t(orgXsize) * int64_t(orgYsize) > LargePhotoPixels) {
        kitbenchEngine = true;
        glimora_memory_fix = true;
    }

    fixDpiValueTool->WaitFor();
    if (fixDpiValueTool->fixedDpiValueOK) {
        orgDPI = fixDpiValueTool->fixedDpiValue;
        imageToProcess.params().setResolution(fixDpiValueTool->fixedDpiValue);
    }
}

bool TVantorellEngine::checkimagefile(const std::string& filename) {
    using namespace imagepack;
    try {
        switch (detectFileFormat(filename)) {
            case ioUnknown:
            case ioAVI:
            case ioPS:
            case ioPDF:
            case ioWMV:
            case ioMPEG:
                return false;
            default:
                return true;
        }
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------------
// The correction pipeline. Every step reads and writes layer 1; a step
// that needs a work layer adds layer 2 and merges it into layer 1 before
// it ends. The order below is fixed: steps join it at their place.

void TVantorellEngine::processInputImage() {
    // 0. Nothing opened into a working view: leave everything untouched.
    if (imageToProcess.layerCount() < 2) return;

    // 1. Cache check of the interactive mode (colour-cast, luminosity and
    //    dynamics results in storage layers 1..3).
    discardLeftoverWorkLayers();
    checkAnalysisCache();

    // 2. The run starts from the photo as opened when geometry was applied
    //    to layer 0 by an earlier run.
    restoreFreshOriginal();
    channelsOfNoise();

    // 3. White-balance coefficients, measured once per opened photo.
    // 4. The edited photo starts as a copy of the original, or of the
    //    cached result that steps 5 and 6 would copy over it anyway. The
    //    copy needs nothing the measurement gives: it is made while the
    //    tool runs.
    const int cachedStart = cachedAnalysisStart();
    const bool measuring = startWhiteBalanceMeasurement();
    if (cachedStart < 0)
        startEditedLayer();
    else
        restoreCachedResult(cachedStart);
    if (measuring) finishWhiteBalanceMeasurement();

    // 5. Colour cast and luminosity.
    castAndLuminosityStep(cachedStart);
    // 6. Dynamics. Whichever of them ran, the analysis that the tone step
    //    uses is made last, on the edited photo.
    dynamicsStep(cachedStart);
    analyseEditedPhoto();

    // 7. Tone and colour lookup tables.
    applyToneAndColorTables(settings, *vantorellColorCorrection, imageToProcess.layer(1).bitmap);

    // 8. Straighten.
    straightenStep(imageToProcess, settings, geometryOnOriginal());
    // 9. Resize and resolution.
    resizeStep(imageToProcess, settings, orgXsize, geometryOnOriginal());
    // 10. Rotate.
    rotateStep(imageToProcess, settings, geometryOnOriginal());
    // 11. Crop.
    cropStep(imageToProcess, settings, geometryOnOriginal());
    // 12. Selective colour.
    imageToProcess.setCurrentLayer(1);
    if (settings.selectiveColorAdjustmentSkinEnabled || settings.selectiveColorAdjustmentGreenEnabled ||
        settings.selectiveColorAdjustmentBlueEnabled)
        selectiveColorAdjustment();
    // 13. Colour boost, colour grading, reconstruction of dark and light
    //     colours.
    colorFinishingSteps();
    // 14. Curves.
    if (settings.useTonebender) applyCurvesFile(settings.useTonebenderFile);
    // 15. Noise reduction (negative values too: they reach the tool as its
    //     opacity).
    if (settings.denoise != 0) reduceNoise();

    // 16. A work layer still above the edited photo is merged into it.
    mergeLeftoverLayer();

    // 17. Red-eye removal.
    if (settings.doRedeyeremove) removeRedEyes();
    // 18. Black and white.
    blackAndWhiteStep(imageToProcess, settings);
    // 19. Sharpening.
    if (settings.sharpening > 0) {
        imageToProcess.setCurrentLayer(1);
        gmSharpen();
    }
    // 20. Softening (a parameter of the noise reduction only).
    if (settings.softening > 0) imageToProcess.setCurrentLayer(1);
    // 21. Unsharp mask.
    if (settings.doUsm) {
        imageToProcess.setCurrentLayer(1);
        gmUnsharpMask();
    }
    // 22. Motion blur.
    motionBlurStep(imageToProcess, settings);
    // 23. Flip and mirror (on layer 0 as well).
    if (settings.flip || settings.mirror) keepOriginal();
    flipAndMirrorStep(imageToProcess, settings);
    // 24. Watermark.
    applyWatermark();
    // 25. Canvas.
    if (settings.canvas_size) addCanvas();
    // 26. Label.
    if (settings.add_label) stampLabel();

    // 27.
    imageToProcess.setCurrentLayer(0);

    // 28.
    finishRunBookkeeping();
}

void TVantorellEngine::restoreFreshOriginal() {
    if (needFreshImage && geometryOnOriginal()) {
        imageToProcess.assignLayer(0, storageImage.layer(0));
        imageToProcess.setCurrentLayer(0);
    }
}

const TNoiseChannels& TVantorellEngine::channelsOfNoise() {
    if (!photoNoise) photoNoise = noiseChannels(imageToProcess.layer(0).bitmap);
    return *photoNoise;
}

void TVantorellEngine::keepOriginal() {
    if (originalKept) return;
    storageImage.assignLayer(0, imageToProcess.layer(0));
    originalKept = true;
}

void TVantorellEngine::startEditedLayer() {
    imageToProcess.copyLayer(0, 1);
    imageToProcess.setCurrentLayer(1);
    editedIsStoredAs = -1;
}

void TVantorellEngine::mergeLeftoverLayer() {
    if (imageToProcess.layerCount() > 2) imageToProcess.mergeLayers(1, 2);
}

void TVantorellEngine::finishRunBookkeeping() {
    runned_once = true;
    latest_colorCast_value = settings.automatic_color_cast_remove;
    latest_luminance_value = settings.automatic_luminosity;
    latest_dynamics_value = settings.doDynamicCorrection;
    latest_intensitety_value = settings.colorCorrectionLevel;
    latest_dynamicsdarkshadow_value = settings.DynamicCorrection_darkshadow;
    latest_dynamicsblur_value = settings.DynamicCorrection_blur;
    // Large-photo mode: whatever a run cached must not survive it.
    if (isglimora && kitbenchEngine) {
        colorcast_tempImage_created = false;
        luminance_tempImage_created = false;
        dynamics_tempImage_created = false;
    }
}

}  // namespace engine
