/*
 * Blends one layer's bitmap into another's within a view; the removing form then deletes the upper
 * layer and points the view at the merged result.
 */
#include "LayerMerge.h"

#include "Blend.h"

namespace imagepack {

void TImageView::mergeLayers(int lowerIndex, int upperIndex) {
    checkIndex(lowerIndex);
    checkIndex(upperIndex);
    if (lowerIndex == upperIndex) throw EImageError("A layer cannot be merged into itself");
    const TImageLayer& upper = layers_[std::size_t(upperIndex)];
    TImageLayer& lower = layers_[std::size_t(lowerIndex)];
    // Index checks run first, so bad indices throw even when an invisible upper layer leaves
    // everything unchanged.
    if (!upper.visible) return;
    TBlendParams params;
    params.opacity = upper.opacity;
    params.transparency = upper.transparency;
    params.operation = upper.operation;
    // The offset is relative to the lower layer: upper at (10, 5) over lower at (4, 5) blends at
    // (6, 0).
    params.offsetX = upper.posX - lower.posX;
    params.offsetY = upper.posY - lower.posY;
    blendBitmap(lower.bitmap, upper.bitmap, params);
}

void mergeLayersRemovingUpper(TImageView& view, int lowerIndex, int upperIndex) {
    view.mergeLayers(lowerIndex, upperIndex);
    view.removeLayer(upperIndex);
    // Removing the upper layer shifts later indices down by one, so lower 3 and upper 1 leave the
    // merged layer at 2.
    view.setCurrentLayer(upperIndex < lowerIndex ? lowerIndex - 1 : lowerIndex);
}

}  // namespace imagepack
