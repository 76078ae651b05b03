#include "engine/luminosityDynamics.h"

#include "platform/imagepack/Blur.h"
#include "platform/imagepack/ColorOps.h"
#include "platform/imagepack/LayerMerge.h"
#include "platform/imagepack/Resample.h"

namespace engine {

using imagepack::TImageView;

namespace {

// A work layer above layer 1 with layer 1's size, which becomes current.
int addWorkLayerOverEdited(TImageView& view) {
    view.setCurrentLayer(1);
    return view.addLayer();
}

}  // namespace

uint8_t luminosityLayerGrey(int32_t meanBrightness) {
    // Only the low byte counts, as for every byte the settings hand over.
    const uint8_t grey = uint8_t(uint32_t(meanBrightness) & 0xFFu);
    return uint8_t(255 - grey);
}

void blendLuminosityLayer(TImageView& view, int32_t meanBrightness) {
    const uint8_t grey = luminosityLayerGrey(meanBrightness);
    const int work = addWorkLayerOverEdited(view);
    imagepack::TImageLayer& layer = view.layer(work);
    layer.bitmap.fill(imagepack::TRGB{grey, grey, grey});
    layer.opacity = 0.5;
    layer.operation = imagepack::ielXFader;
    imagepack::mergeLayersRemovingUpper(view, 1, work);
}

void blendDynamicsLayer(TImageView& view, const TDynamicsParams& params) {
    if (view.layer(1).bitmap.empty()) return;
    const int work = addWorkLayerOverEdited(view);
    const imagepack::TBitmap& edited = view.layer(1).bitmap;
    const int64_t width = int64_t(edited.width());
    const int64_t height = int64_t(edited.height());

    imagepack::TImageLayer& layer = view.layer(work);
    imagepack::resampleTo(edited, layer.bitmap, DynamicsWorkWidth, -1, imagepack::rfNone);
    imagepack::blur(layer.bitmap, double(params.blur));
    imagepack::hslVar(layer.bitmap, 0.0, -100.0, 0.0);
    imagepack::negative(layer.bitmap);
    imagepack::resample(layer.bitmap, width, height, imagepack::rfLanczos3);

    layer.opacity = double(params.level) / 100.0;
    layer.operation = params.deep ? imagepack::ielOverlay : imagepack::ielXFader;
    imagepack::mergeLayersRemovingUpper(view, 1, work);
}

}  // namespace engine
