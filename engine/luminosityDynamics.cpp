#include "engine/luminosityDynamics.h"

#include "engine/analysisSample.h"

#include <array>
#include <vector>

#include "platform/imagepack/Blend.h"
#include "platform/imagepack/Blur.h"
#include "platform/imagepack/ChannelLuts.h"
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

// Both layers are merged as work layers at (0, 0) without alpha. Over an
// edited layer at (0, 0) that merge is a function of each channel's two
// values alone, so it can be applied as a table instead of through a
// whole-photo layer. Anything else takes the layer road.
bool mergeIsTableOfChannels(const imagepack::TImageLayer& edited, imagepack::TBlendOperation operation) {
    return edited.posX == 0 && edited.posY == 0 && !imagepack::isWholePixelOperation(operation);
}

// The merge of upper value t over lower value b at entry
// ((t - firstUpper) << 8) | b, for upperCount upper values from firstUpper
// on. Made by the merge itself on a small pair of bitmaps, so the table
// gives exactly what merging a work layer gives.
std::vector<uint8_t> mergeTable(double opacity, imagepack::TBlendOperation operation, int firstUpper, int upperCount) {
    imagepack::TBitmap lower(256, upperCount), upper(256, upperCount);
    for (int row = 0; row < upperCount; ++row)
        for (int b = 0; b < 256; ++b) {
            const uint8_t t = uint8_t(firstUpper + row);
            lower.setPixel(b, row, imagepack::TRGB{uint8_t(b), uint8_t(b), uint8_t(b)});
            upper.setPixel(b, row, imagepack::TRGB{t, t, t});
        }
    imagepack::TBlendParams params;  // a fresh layer's transparency, at (0, 0)
    params.opacity = opacity;
    params.operation = operation;
    imagepack::blendBitmap(lower, upper, params);
    std::vector<uint8_t> table(std::size_t(upperCount) * 256);
    for (int row = 0; row < upperCount; ++row)
        for (int b = 0; b < 256; ++b) table[std::size_t(row) * 256 + std::size_t(b)] = lower.scanline(row)[3 * b];
    return table;
}

// The values of the channels a step leaves alone, taken before the step
// and put back after it, for the roads that merge a whole work layer.
class TKeptChannels {
public:
    TKeptChannels(const imagepack::TBitmap& bitmap, const TNoiseChannels& which) : which_(which) {
        if (!which_.any()) return;
        const std::size_t pixels = std::size_t(bitmap.pixelCount());
        for (int c = 0; c < 3; ++c) {
            if (!which_.only[std::size_t(c)]) continue;
            std::vector<uint8_t>& plane = planes_[std::size_t(c)];
            plane.resize(pixels);
            for (std::size_t i = 0; i < pixels; ++i) plane[i] = bitmap.data()[3 * i + std::size_t(c)];
        }
    }
    void restore(imagepack::TBitmap& bitmap) const {
        for (int c = 0; c < 3; ++c) {
            const std::vector<uint8_t>& plane = planes_[std::size_t(c)];
            if (!which_.only[std::size_t(c)] || plane.size() != std::size_t(bitmap.pixelCount())) continue;
            for (std::size_t i = 0; i < plane.size(); ++i) bitmap.data()[3 * i + std::size_t(c)] = plane[i];
        }
    }

private:
    TNoiseChannels which_;
    std::array<std::vector<uint8_t>, 3> planes_;
};

// The small copy's size and the blur radius in its pixels.
struct TDynamicsWork {
    TSampleSize size;
    double radius;
};
TDynamicsWork dynamicsWork(int64_t photoWidth, int64_t photoHeight, int32_t blur) {
    const TSampleSize size = analysisSampleSize(photoWidth, photoHeight, DynamicsWorkWidth);
    if (sidesWithinOneToFour(photoWidth, photoHeight)) {
        // The blur reaches blur / 320 of the photo's width.
        if (photoWidth >= DynamicsWorkWidth) return {size, double(blur)};
        return {size, double(blur) * double(photoWidth) / double(DynamicsWorkWidth)};
    }
    // Beyond 1:4 the reach goes on from where it stands at 1:4 or 4:1: a
    // tall photo's reach stays tied to its width, a wide one's to four times
    // its height; the radius is that reach at the copy's scale across the
    // short side.
    const bool wide = photoWidth > photoHeight;
    const double reference = wide ? 4.0 * double(photoHeight) : double(photoWidth);
    const double reach = double(blur) * reference / double(DynamicsWorkWidth);
    const double scale =
        wide ? double(size.height) / double(photoHeight) : double(size.width) / double(photoWidth);
    return {size, reach * scale};
}

void blendLuminosityThroughWorkLayer(TImageView& view, uint8_t grey, const TNoiseChannels& leaveAlone) {
    const TKeptChannels kept(view.layer(1).bitmap, leaveAlone);
    const int work = addWorkLayerOverEdited(view);
    imagepack::TImageLayer& layer = view.layer(work);
    layer.bitmap.fill(imagepack::TRGB{grey, grey, grey});
    layer.opacity = 0.5;
    layer.operation = imagepack::ielXFader;
    imagepack::mergeLayersRemovingUpper(view, 1, work);
    kept.restore(view.layer(1).bitmap);
}

void blendDynamicsThroughWorkLayer(TImageView& view, const TDynamicsParams& params,
                                   const TNoiseChannels& leaveAlone) {
    const TKeptChannels kept(view.layer(1).bitmap, leaveAlone);
    const int work = addWorkLayerOverEdited(view);
    const imagepack::TBitmap& edited = view.layer(1).bitmap;
    const int64_t width = int64_t(edited.width());
    const int64_t height = int64_t(edited.height());

    imagepack::TImageLayer& layer = view.layer(work);
    const TDynamicsWork small = dynamicsWork(width, height, params.blur);
    imagepack::resampleTo(edited, layer.bitmap, small.size.width, small.size.height, imagepack::rfNone);
    imagepack::blur(layer.bitmap, small.radius);
    imagepack::hslVar(layer.bitmap, 0.0, -100.0, 0.0);
    imagepack::negative(layer.bitmap);
    imagepack::resample(layer.bitmap, width, height, imagepack::rfLanczos3);

    layer.opacity = double(params.level) / 100.0;
    layer.operation = params.deep ? imagepack::ielOverlay : imagepack::ielXFader;
    imagepack::mergeLayersRemovingUpper(view, 1, work);
    kept.restore(view.layer(1).bitmap);
}

}  // namespace

uint8_t luminosityLayerGrey(int32_t meanBrightness) {
    // Only the low byte counts, as for every byte the settings hand over.
    const uint8_t grey = uint8_t(uint32_t(meanBrightness) & 0xFFu);
    return uint8_t(255 - grey);
}

void blendLuminosityLayer(TImageView& view, int32_t meanBrightness, const TNoiseChannels& leaveAlone) {
    const uint8_t grey = luminosityLayerGrey(meanBrightness);
    imagepack::TImageLayer& edited = view.layer(1);
    if (!mergeIsTableOfChannels(edited, imagepack::ielXFader)) {
        blendLuminosityThroughWorkLayer(view, grey, leaveAlone);
        return;
    }
    // A uniform layer: the merge is one table per channel, no layer needed.
    view.setCurrentLayer(1);
    const std::vector<uint8_t> row = mergeTable(0.5, imagepack::ielXFader, grey, 1);
    imagepack::TChannelLut lut, identity;
    for (std::size_t b = 0; b < 256; ++b) {
        lut[b] = row[b];
        identity[b] = uint8_t(b);
    }
    auto tableOf = [&](int channel) -> const imagepack::TChannelLut& {
        return leaveAlone.only[std::size_t(channel)] ? identity : lut;
    };
    imagepack::applyChannelLuts(edited.bitmap, tableOf(0), tableOf(1), tableOf(2));
}

void blendDynamicsLayer(TImageView& view, const TDynamicsParams& params, const TNoiseChannels& leaveAlone) {
    if (view.layer(1).bitmap.empty()) return;
    imagepack::TImageLayer& edited = view.layer(1);
    const imagepack::TBlendOperation operation = params.deep ? imagepack::ielOverlay : imagepack::ielXFader;
    if (edited.bitmap.hasAlpha() || !mergeIsTableOfChannels(edited, operation)) {
        blendDynamicsThroughWorkLayer(view, params, leaveAlone);
        return;
    }
    view.setCurrentLayer(1);
    imagepack::TBitmap& photo = edited.bitmap;

    const TDynamicsWork work = dynamicsWork(photo.width(), photo.height(), params.blur);
    imagepack::TBitmap small;
    imagepack::resampleTo(photo, small, work.size.width, work.size.height, imagepack::rfNone);
    imagepack::blur(small, work.radius);
    imagepack::hslVar(small, 0.0, -100.0, 0.0);
    imagepack::negative(small);

    // The small layer is grey now: its three channels are equal, and so are
    // the three channels of its scaled copy. One channel is scaled, and each
    // finished row is merged into the photo at once instead of being kept
    // as a photo-sized layer.
    std::vector<uint8_t> grey(std::size_t(small.pixelCount()));
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = small.data()[3 * i];
    const std::vector<uint8_t> table = mergeTable(double(params.level) / 100.0, operation, 0, 256);
    const int64_t width = photo.width();
    if (!leaveAlone.any()) {
        imagepack::resamplePlaneRows(grey.data(), small.width(), small.height(), 1, width, photo.height(),
                                     imagepack::rfLanczos3, [&](int64_t y, const uint8_t* upper) {
                                         uint8_t* p = photo.scanline(y);
                                         for (int64_t x = 0; x < width; ++x, p += 3) {
                                             const uint8_t* merged = table.data() + (std::size_t(upper[x]) << 8);
                                             p[0] = merged[p[0]];
                                             p[1] = merged[p[1]];
                                             p[2] = merged[p[2]];
                                         }
                                     });
        return;
    }
    const bool merge[3] = {!leaveAlone.only[0], !leaveAlone.only[1], !leaveAlone.only[2]};
    imagepack::resamplePlaneRows(grey.data(), small.width(), small.height(), 1, width, photo.height(),
                                 imagepack::rfLanczos3, [&](int64_t y, const uint8_t* upper) {
                                     uint8_t* p = photo.scanline(y);
                                     for (int64_t x = 0; x < width; ++x, p += 3) {
                                         const uint8_t* merged = table.data() + (std::size_t(upper[x]) << 8);
                                         for (int c = 0; c < 3; ++c)
                                             if (merge[c]) p[c] = merged[p[c]];
                                     }
                                 });
}

}  // namespace engine
