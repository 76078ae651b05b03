#pragma once
// Bitmaps and working views for engine tests that run on images in memory.
#include "platform/imagepack/ImageView.h"

namespace enginetest {

// A working view as the pipeline has it: layer 0 the original, layer 1 the
// edited photo (both the given bitmap), layer 1 current.
inline imagepack::TImageView viewWith(const imagepack::TBitmap& photo) {
    imagepack::TImageView view;
    view.bitmap() = photo;
    view.addLayer();
    view.copyLayer(0, 1);
    view.setCurrentLayer(1);
    return view;
}

inline imagepack::TBitmap flat(int64_t w, int64_t h, imagepack::TRGB c) {
    imagepack::TBitmap b;
    b.allocate(w, h);
    b.fill(c);
    return b;
}

}  // namespace enginetest
