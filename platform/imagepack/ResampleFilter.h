#pragma once
// Resampling filters, named as the engine names them.

namespace imagepack {

enum TResampleFilter {
    rfNone,       // nearest pixel
    rfTriangle,
    rfHermite,
    rfBell,
    rfBSpline,
    rfLanczos3,
    rfMitchell,
    rfFastLinear,
    rfBilinear,
    rfBicubic
};

}  // namespace imagepack
