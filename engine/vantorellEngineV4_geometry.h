#pragma once
// The pipeline steps that are single image-pack operations on the working
// view: straighten, resize (with the output resolution), rotate and crop,
// then red-eye removal, black and white, motion blur, flip and mirror.
//
// Each step checks its own switch in the settings and does nothing when it
// is off, so the pipeline calls them unconditionally at their places.
//
// Layers: the geometry steps (straighten to crop) act on layer 1, and
// first on layer 0 as well when `alsoOriginal` is set (the interactive
// modes, so the main program shows both photos with the same geometry).
// Flip and mirror act on both layers in every mode. Red-eye removal, black
// and white and motion blur act on layer 1 only. Every step leaves layer 1
// current.
//
// Angles are degrees, positive counter-clockwise (the image pack's sense).
#include <cstdint>

#include "engine/enginesettings.h"
#include "platform/imagepack/ImageView.h"
#include "platform/imagepack/ResampleFilter.h"

namespace engine {

// The rate that straightening tightens its crop by, so the soft border
// that anti-aliasing leaves along the turned edges stays out of the photo.
inline constexpr double StraightenCropRate = 1.3;
// The motion blur's fixed spread along its line.
inline constexpr double MotionBlurSigma = 7.0;

// Shrinking below the width the photo was opened with is bicubic (sharper);
// enlarging or keeping that width is triangle (no ringing). Compared with
// the opened width even after a straighten or crop narrowed the photo.
imagepack::TResampleFilter resizeFilterFor(int32_t xsize, int32_t orgXsize);

// `straighten` != 0: turned with anti-aliasing and cut, centred, to the
// largest rectangle of the photo's aspect that the turned photo covers.
void straightenStep(imagepack::TImageView& view, const TEngineSettings& settings, bool alsoOriginal);

// `resize`: to `xsize` wide and `ysize` high, or `xsize` wide and high in
// proportion with `saveRatio` (0 keeps a side, -1 follows the other side).
// Then, unless `dpi` is 0 or `doNotChangeDPI`, the output resolution
// becomes `dpi`.
void resizeStep(imagepack::TImageView& view, const TEngineSettings& settings, int32_t orgXsize,
                bool alsoOriginal);

// `rotate` != 0: turned without anti-aliasing; uncovered corners get the
// view's background colour. Multiples of 90 are exact quarter turns.
void rotateStep(imagepack::TImageView& view, const TEngineSettings& settings, bool alsoOriginal);

// `cropwidth` and `cropheight` both != 0: keeps the rectangle from
// (`cropxpos`, `cropypos`) to the right and bottom edges `cropwidth`,
// `cropheight`, both included. The whole photo or an inverted rectangle
// changes nothing; parts outside the photo get the background colour.
void cropStep(imagepack::TImageView& view, const TEngineSettings& settings, bool alsoOriginal);

// One red-eye pass per stored selection, in list order, each selection
// moved to fit inside the photo first. No list: nothing happens. Throws
// imagepack::EImageError for a stream that holds no selection.
void removeRedEyesOnLayer(imagepack::TImageView& view, const TRedeyeSelectionList* selections);

// `doBWconvert`: sets the image pack's process-wide grey coefficients to
// `BWred`, `BWgreen`, `BWblue` (they stay set for every later grey
// conversion in the process), turns layer 1 grey with them, then applies
// `BWcontrast`.
void blackAndWhiteStep(imagepack::TImageView& view, const TEngineSettings& settings);

// `domotionBlur`: layer 1 blurred along `motionBlurAngle` over
// `motionBlurRadius` pixels.
void motionBlurStep(imagepack::TImageView& view, const TEngineSettings& settings);

// `flip` turns layers 1 and 0 upside down, then `mirror` swaps their left
// and right.
void flipAndMirrorStep(imagepack::TImageView& view, const TEngineSettings& settings);

}  // namespace engine
