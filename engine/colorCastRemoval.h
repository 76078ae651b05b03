#pragma once
// Colour-cast removal: white-balance coefficients measured by the
// hueleveller tool on a small copy of the photo, the per-channel
// multiplication, and the highlight guard that compares the bright end of
// the grey histogram before and after the correction.
//
// The engine object wraps these in its pipeline (TVantorellEngine's
// VTremoveColorCast, highlightsClipped, removeColorCastWithGuard and
// start/finishWhiteBalanceMeasurement); they stand alone here so that every
// rule can be checked without a working view.
#include <array>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/channelNoise.h"
#include "platform/imagepack/Bitmap.h"
#include "platform/imagepack/ImageView.h"

namespace engine {

// Nominal width of the copy that hueleveller measures (analysisSampleSize):
// 160 pixels for a photo whose sides are within 1:4, the photo itself when
// it is narrower; a longer photo's copy follows its area.
inline constexpr int64_t WhiteBalanceSampleWidth = 160;

struct TWhiteBalanceCoefficients {
    long double red = 1.0L;
    long double green = 1.0L;
    long double blue = 1.0L;
    friend bool operator==(const TWhiteBalanceCoefficients&, const TWhiteBalanceCoefficients&) = default;
};

// A coefficient that could only darken a channel to black or poison the
// arithmetic (not finite, zero, negative) counts as 1.0: no correction.
long double usableCoefficient(long double k);

// The coefficients of a white-balance coefficients file, section "coeff",
// keys "redratio_value", "greenratio_value", "blueratio_value", each with
// the default "1"; every value passes through usableCoefficient. A missing
// file gives 1, 1, 1. Throws rtl::EConvertError for a value that is not a
// number.
TWhiteBalanceCoefficients readWhiteBalanceCoefficients(const std::string& iniPath);

// A measurement of the bitmap's coefficients under way. The constructor
// writes a nearest-neighbour copy of analysisSampleSize (160 pixels wide
// for most photos) to a temporary BMP and starts huelevellerPath on it, waited
// for on a thread of its own: the tool runs for a while, and the caller may
// go on meanwhile with work that does not need the result (the bitmap
// itself is not read again).
// result() waits for the tool and reads the temporary INI it wrote. The
// destructor waits as well and removes both files, however the
// measurement ends. An empty bitmap, a tool that cannot run or leaves no
// file gives 1, 1, 1.
class TWhiteBalanceMeasurement {
public:
    // noise: the photo's channels of noise, as the engine judged them. The
    // tool finds the brightest, least saturated pixels, and an emptied
    // channel makes every pixel saturated: its mask then falls on wherever
    // ringing lifted that channel, and the picture's channels get ratios
    // that blow them out. In the copy the tool measures, such a channel
    // is the mean of the picture's channels, so that the mask falls on the
    // photo's bright neutral pixels as it would in the whole photo; its
    // own ratio is not applied.
    TWhiteBalanceMeasurement(const imagepack::TBitmap& photo, const TNoiseChannels& noise,
                             const std::string& huelevellerPath);
    TWhiteBalanceMeasurement(const TWhiteBalanceMeasurement&) = delete;
    TWhiteBalanceMeasurement& operator=(const TWhiteBalanceMeasurement&) = delete;

    TWhiteBalanceCoefficients result();
    // Whether a measurement started now on the photo would give the tool
    // the same copy, and so the same result.
    bool measuresTheSameAs(const imagepack::TBitmap& photo, const TNoiseChannels& noise) const;

private:
    imagepack::TBitmap sample_;
    struct TTemporaryFiles {
        std::string bmp, ini;
        ~TTemporaryFiles();
    };
    // Declared in this order so that the tool has ended before its files go.
    TTemporaryFiles files_;
    std::jthread tool_;
    bool started_ = false;
};

// The whole measurement at once: TWhiteBalanceMeasurement's result.
TWhiteBalanceCoefficients measureWhiteBalanceCoefficients(const imagepack::TBitmap& photo,
                                                          const TNoiseChannels& noise,
                                                          const std::string& huelevellerPath);

// The 256-entry table of one channel: c' = round(c * k) at Intensity 100,
// otherwise round(c + ((c * k - c) / 100) * Intensity), evaluated in
// extended precision in that order, halves to even, clamped to 0..255.
using TColorCastTable = std::array<uint8_t, 256>;
TColorCastTable colorCastTable(long double k, int32_t Intensity);

// Applies the three channel tables to every pixel of the bitmap in place
// (alpha untouched). An empty bitmap is left alone.
void removeColorCast(imagepack::TBitmap& bitmap, const TWhiteBalanceCoefficients& k, int32_t Intensity);

// The area of the highlight guard: grey levels areaStart..areaStop, both
// included (levels outside 0..255 hold no pixel); the guard trips when the corrected
// bitmap's share of pixels in the area, in percent of the original's share,
// exceeds the tolerance. An original with no pixel in the area counts as
// a share of 0.0001 %.
struct THighlightGuard {
    int32_t areaStart = 240;
    int32_t areaStop = 255;
    int32_t tolerance = 20;
};
// The corrected share in percent of the original share.
double highlightShareRatio(const imagepack::TBitmap& original, const imagepack::TBitmap& corrected,
                           const THighlightGuard& guard);
bool highlightsClipped(const imagepack::TBitmap& original, const imagepack::TBitmap& corrected,
                       const THighlightGuard& guard);

// The coefficients the removal applies to a photo: a channel that holds
// only noise (as the engine judged the whole photo, noiseChannels) gets 1
// and keeps its values, whatever the tool measured on it; the others keep
// their coefficients, however large.
TWhiteBalanceCoefficients coefficientsForPhoto(const TNoiseChannels& noise, const TWhiteBalanceCoefficients& k);

// The removal as the pipeline runs it on a working view whose layer 1 is a
// copy of layer 0: the coefficients (as coefficientsForPhoto gives them for
// the photo's channels of noise) at `level`; when the guard is on and trips,
// layer 1 is copied from layer 0 again and the coefficients applied at
// level - correction (0 when below). One retry at most. Layer 1 ends
// current.
struct TColorCastRemoval {
    int32_t level = 100;
    bool guardOn = false;
    THighlightGuard guard;
    int32_t correction = 20;
};
void removeColorCastWithGuard(imagepack::TImageView& view, const TWhiteBalanceCoefficients& k,
                              const TColorCastRemoval& removal, const TNoiseChannels& noise);

}  // namespace engine
