#pragma once
// The two forms of the layer merge. TImageView::mergeLayers (ImageView.h)
// keeps the upper layer; mergeLayersRemovingUpper is the form most steps
// use, which takes the upper layer out of the view afterwards.
//
// Both blend the upper layer's bitmap into the lower layer's by the rule of
// Blend.h with the upper layer's opacity, transparency and blend operation,
// placed by the difference of the two layers' positions. The lower layer
// keeps its size, position, alpha and properties; an invisible upper layer
// changes nothing.
#include "ImageView.h"

namespace imagepack {

// Merges, then removes the upper layer; the merged layer becomes current.
// Throws EImageError for an index out of range or a layer merged into itself.
void mergeLayersRemovingUpper(TImageView& view, int lowerIndex, int upperIndex);

}  // namespace imagepack
