#include "engine/vantorellEngineV4_geometry.h"

#include "engine/vantorellEngineV4.h"
#include "platform/imagepack/ColorOps.h"
#include "platform/imagepack/Geometry.h"
#include "platform/imagepack/MotionBlur.h"
#include "platform/imagepack/PackSettings.h"
#include "platform/imagepack/RedEye.h"
#include "platform/imagepack/Resample.h"
#include "platform/imagepack/Selection.h"

namespace engine {

using imagepack::TBitmap;
using imagepack::TImageView;

namespace {

// Runs the operation on layer 0 first when the original follows the
// geometry, then on layer 1, each made current while it is worked on.
template <typename Operation>
void onGeometryLayers(TImageView& view, bool alsoOriginal, Operation operation) {
    if (alsoOriginal) {
        view.setCurrentLayer(0);
        operation(view.bitmap());
    }
    view.setCurrentLayer(1);
    operation(view.bitmap());
}

// Layer 1 and then layer 0, whatever the mode; layer 1 current afterwards.
void flipBothLayers(TImageView& view, imagepack::TFlipDirection direction) {
    view.setCurrentLayer(1);
    imagepack::flip(view.bitmap(), direction);
    view.setCurrentLayer(0);
    imagepack::flip(view.bitmap(), direction);
    view.setCurrentLayer(1);
}

}  // namespace

imagepack::TResampleFilter resizeFilterFor(int32_t xsize, int32_t orgXsize) {
    return xsize < orgXsize ? imagepack::rfBicubic : imagepack::rfTriangle;
}

void straightenStep(TImageView& view, const TEngineSettings& settings, bool alsoOriginal) {
    if (settings.straighten == 0) return;
    const double angle = settings.straighten;
    const imagepack::TRGB background = view.background();
    onGeometryLayers(view, alsoOriginal, [&](TBitmap& bitmap) {
        imagepack::rotateAndCrop(bitmap, angle, StraightenCropRate, background);
    });
}

void resizeStep(TImageView& view, const TEngineSettings& settings, int32_t orgXsize, bool alsoOriginal) {
    if (!settings.resize) return;
    const imagepack::TResampleFilter filter = resizeFilterFor(settings.xsize, orgXsize);
    const int64_t width = settings.xsize;
    const int64_t height = settings.saveRatio ? -1 : settings.ysize;
    onGeometryLayers(view, alsoOriginal,
                     [&](TBitmap& bitmap) { imagepack::resample(bitmap, width, height, filter); });
    // Only together with a resize: the resolution that saving writes.
    if (settings.dpi != 0 && !settings.doNotChangeDPI) view.params().setResolution(settings.dpi);
}

void rotateStep(TImageView& view, const TEngineSettings& settings, bool alsoOriginal) {
    if (settings.rotate == 0) return;
    const double angle = settings.rotate;
    const imagepack::TRGB background = view.background();
    onGeometryLayers(view, alsoOriginal, [&](TBitmap& bitmap) {
        imagepack::rotate(bitmap, angle, /*antialias=*/false, background);
    });
}

void cropStep(TImageView& view, const TEngineSettings& settings, bool alsoOriginal) {
    if (settings.cropwidth == 0 || settings.cropheight == 0) return;
    const imagepack::TRGB background = view.background();
    onGeometryLayers(view, alsoOriginal, [&](TBitmap& bitmap) {
        imagepack::crop(bitmap, settings.cropxpos, settings.cropypos, settings.cropwidth, settings.cropheight,
                        background);
    });
}

void removeRedEyesOnLayer(TImageView& view, const TRedeyeSelectionList* selections) {
    if (selections == nullptr) return;
    view.setCurrentLayer(1);
    TBitmap& photo = view.bitmap();
    for (const TSelectionStream& stream : *selections) {
        // A selection marked on a photo of another size (or before a crop)
        // is moved inside the photo rather than applied off its edge.
        imagepack::TSelection selection = imagepack::TSelection::load(stream);
        selection.moveToFit(photo.width(), photo.height());
        imagepack::removeRedEyes(photo, selection);
    }
}

void blackAndWhiteStep(TImageView& view, const TEngineSettings& settings) {
    if (!settings.doBWconvert) return;
    // Process-wide on purpose: in the main program every later grey
    // conversion of the pack follows the weights the user chose.
    imagepack::setGreyCoefficients({settings.BWred, settings.BWgreen, settings.BWblue});
    view.setCurrentLayer(1);
    imagepack::convertToGray(view.bitmap());
    imagepack::contrast(view.bitmap(), settings.BWcontrast);
}

void motionBlurStep(TImageView& view, const TEngineSettings& settings) {
    if (!settings.domotionBlur) return;
    view.setCurrentLayer(1);
    imagepack::motionBlur(view.bitmap(), settings.motionBlurAngle, settings.motionBlurRadius, MotionBlurSigma);
}

void flipAndMirrorStep(TImageView& view, const TEngineSettings& settings) {
    if (settings.flip) flipBothLayers(view, imagepack::fdVertical);
    if (settings.mirror) flipBothLayers(view, imagepack::fdHorizontal);
}

// ---------------------------------------------------------------------
// The engine's own entry points.

void TVantorellEngine::removeRedEyes() { removeRedEyesOnLayer(imageToProcess, settings.RedeyeSelections); }

}  // namespace engine
