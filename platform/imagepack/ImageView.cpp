/*
 * Keeps a non-empty list of layers and the index of the current one; every indexed call is checked
 * first and throws EImageError outside 0..layerCount()-1. Adding, removing and moving layers
 * adjust the current index so it keeps naming the same layer where it still exists. Alpha merging
 * blends each pixel onto the background colour and then drops the alpha plane.
 */
#include "ImageView.h"

#include <string>
#include <utility>

namespace imagepack {

// Starts with one default layer, so current_ 0 is valid.
TImageView::TImageView() : layers_(1) {}

void TImageView::checkIndex(int index) const {
    if (index < 0 || index >= layerCount())
        throw EImageError("Layer index " + std::to_string(index) + " out of range (0.." +
                          std::to_string(layerCount() - 1) + ")");
}

TImageLayer& TImageView::layer(int index) {
    checkIndex(index);
    return layers_[std::size_t(index)];
}

const TImageLayer& TImageView::layer(int index) const {
    checkIndex(index);
    return layers_[std::size_t(index)];
}

void TImageView::setCurrentLayer(int index) {
    checkIndex(index);
    current_ = index;
}

int TImageView::addLayer() {
    TImageLayer fresh;
    // The size is read before push_back, which may move the layers and leave this reference
    // dangling.
    const TBitmap& model = currentLayer().bitmap;
    fresh.bitmap.allocate(model.width(), model.height());
    layers_.push_back(std::move(fresh));
    current_ = layerCount() - 1;
    return current_;
}

void TImageView::removeLayer(int index) {
    checkIndex(index);
    if (layerCount() == 1) throw EImageError("The last layer of a view cannot be removed");
    layers_.erase(layers_.begin() + index);
    // Example: with current 2, removing 1 or 2 gives 1; removing 0 while current is 0 keeps 0.
    if (current_ >= index && current_ > 0) --current_;
}

void TImageView::moveLayer(int fromIndex, int toIndex) {
    checkIndex(fromIndex);
    checkIndex(toIndex);
    if (fromIndex == toIndex) return;
    TImageLayer moving = std::move(layers_[std::size_t(fromIndex)]);
    layers_.erase(layers_.begin() + fromIndex);
    layers_.insert(layers_.begin() + toIndex, std::move(moving));
    // The current layer stays the same layer.
    if (current_ == fromIndex)
        current_ = toIndex;
    else if (fromIndex < current_ && current_ <= toIndex)
        --current_;
    else if (toIndex <= current_ && current_ < fromIndex)
        ++current_;
}

void TImageView::copyLayer(int fromIndex, int toIndex) {
    checkIndex(fromIndex);
    checkIndex(toIndex);
    // Copies name, position, opacity and blend as well as the bitmap.
    if (fromIndex != toIndex) layers_[std::size_t(toIndex)] = layers_[std::size_t(fromIndex)];
}

void TImageView::assignLayer(int toIndex, const TImageLayer& source) {
    checkIndex(toIndex);
    layers_[std::size_t(toIndex)] = source;
}

void TImageView::mergeAlphaToBackground(int index) {
    TBitmap& bmp = layer(index).bitmap;
    if (!bmp.hasAlpha()) return;
    const int bg[3] = {background_.r, background_.g, background_.b};
    const int64_t h = bmp.height(), w = bmp.width();
#pragma omp parallel for schedule(static)
    for (int64_t y = 0; y < h; ++y) {
        uint8_t* p = bmp.scanline(y);
        const uint8_t* a = bmp.alphaScanline(y);
        for (int64_t x = 0; x < w; ++x) {
            const int alpha = a[x];
            for (int c = 0; c < 3; ++c) {
                // Exact integer rounding of v*a/255 + bg*(255-a)/255.
                const int mixed = p[3 * x + c] * alpha + bg[c] * (255 - alpha);
                // The sum is at most 255 * 255, so int cannot overflow; adding 127 rounds to
                // nearest: 200 at alpha 128 over black gives 25600, then 25727 / 255 = 100.
                p[3 * x + c] = uint8_t((mixed + 127) / 255);
            }
        }
    }
    bmp.removeAlpha();
}

}  // namespace imagepack
