#pragma once
// Two corrections that blend a generated layer over the edited photo
// (layer 1 of the working view):
//  - luminosity: a uniform grey, the inverse of the photo's mean
//    brightness, soft-light faded in at half strength; it lifts dark photos
//    and tones bright ones down;
//  - dynamics: a blurred, grey, inverted copy of the photo laid over
//    itself, which brightens shadows and darkens highlights locally.
// Both add layer 2, merge it into layer 1 and leave layer 1 current.
#include <cstdint>

#include "engine/channelNoise.h"
#include "platform/imagepack/ImageView.h"

namespace engine {

// Nominal width of the small copy the dynamics layer is blurred at
// (analysisSampleSize): the blur stays cheap and wide whatever the size of
// the photo. A narrower photo is blurred at its own size (enlarging it
// would enlarge a tall, narrow photo by its height as well), with the
// radius scaled down by the same factor, so the blur reaches as far across
// it as across a 320-pixel copy. The copy of a photo longer than 1:4
// follows its area, and the blur's reach goes on from where it stands at
// 1:4 or 4:1.
inline constexpr int64_t DynamicsWorkWidth = 320;

// The grey of the luminosity layer for a mean brightness: the inverse of
// its low byte (64 gives 191, 128 gives 127).
uint8_t luminosityLayerGrey(int32_t meanBrightness);

// Fills a new layer 2 with luminosityLayerGrey(meanBrightness) and merges
// it into layer 1 with ielXFader at opacity 0.5. The channels in
// leaveAlone keep their values.
void blendLuminosityLayer(imagepack::TImageView& view, int32_t meanBrightness,
                          const TNoiseChannels& leaveAlone = {});

struct TDynamicsParams {
    int32_t level = 100;  // strength in percent: the layer's opacity
    int32_t blur = 9;     // Gaussian radius at the 320-pixel width
    bool deep = true;     // overlay; otherwise a soft-light fade
};

// Builds the dynamics layer from layer 1 (a nearest-neighbour copy, 320
// pixels wide for most photos, blurred, made grey and inverted, scaled
// back with Lanczos 3) and merges it into layer 1. The channels in
// leaveAlone keep their values.
void blendDynamicsLayer(imagepack::TImageView& view, const TDynamicsParams& params,
                        const TNoiseChannels& leaveAlone = {});

}  // namespace engine
