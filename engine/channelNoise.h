#pragma once
// Whether a colour channel holds only compression noise: a channel that is
// empty (0) or clipped (255) over the photo, in which all that varies is
// what JPEG compression scattered around that end. Stretching such a
// channel, by a white-balance ratio, a balance table or a tone curve,
// turns the noise into speckle, streaks and edges of a colour the photo
// never had; every step that corrects channels one by one leaves it alone.
//
// The engine is the one judge, from the whole photo: the white-balance
// tool measures a small copy and reports every channel's ratio, which the
// engine sets to 1 for a channel judged here.
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/rtl/SysUtils.h"

namespace engine {

// How one channel's values lie against the two ends of the scale.
struct TChannelSpread {
    // Mean level, 0..255; not a number when there is no pixel.
    double mean = 0.0;
    // Percent of the pixels more than NoiseReach levels above 0, and more
    // than NoiseReach levels below 255.
    double percentAwayFromBlack = 0.0;
    double percentAwayFromWhite = 0.0;
    // Percent of the pixels at most NoiseNear levels above 0, and at most
    // NoiseNear levels below 255.
    double percentNearBlack = 0.0;
    double percentNearWhite = 0.0;
};

// A channel whose mean, rounded half to even, lies this close to an end is
// empty or clipped: a JPEG of a channel that is 0 everywhere measures a
// mean up to about 1, one of 0 to 8 levels up to about 2.6.
inline constexpr int64_t NoiseMeanMargin = 4;

// Ringing along edges lifts the mean of an empty channel far beyond that
// margin in a detailed photo (a blue channel set to 0 in a photo of fur,
// saved at quality 85, averages about 5; in a checkered one, about 8). Two
// things still tell it from a dim channel that carries a picture (a red
// channel under water, a blue one under tungsten light, any channel of an
// underexposed photo), whose mean can be as low:
// - the tail: ringing lifts few pixels far, even at quality 30 under 6 %
//   of them lie more than 48 levels from the end, and under 2 % at the
//   usual qualities;
// - the middle: ringing leaves most pixels at the end, an emptied channel
//   keeps more than half of them (54 to 100 % at qualities 30 to 95)
//   within 2 levels of it, while a dim channel of a real photo, even at
//   0.15 of its level, keeps at most about a third there (its median lies
//   5 levels or more from the end).
// Only a channel that rests at the end in both ways holds only noise.
inline constexpr int NoiseReach = 48;
inline constexpr double NoiseSharePercent = 2.0;
inline constexpr int NoiseNear = 2;
inline constexpr double NoiseNearPercent = 50.0;

// Empty or clipped: the mean within the margin of an end, or, at one end,
// fewer than NoiseSharePercent of the pixels beyond NoiseReach from it and
// at least NoiseNearPercent of them within NoiseNear of it. A channel
// without pixels counts as such a channel.
inline bool holdsOnlyNoise(const TChannelSpread& s) {
    if (std::isnan(s.mean)) return true;
    const int64_t rounded = rtl::roundHalfEven(s.mean);
    if (rounded <= NoiseMeanMargin || rounded >= 255 - NoiseMeanMargin) return true;
    const bool restsAtBlack = s.percentAwayFromBlack < NoiseSharePercent && s.percentNearBlack >= NoiseNearPercent;
    const bool restsAtWhite = s.percentAwayFromWhite < NoiseSharePercent && s.percentNearWhite >= NoiseNearPercent;
    return restsAtBlack || restsAtWhite;
}

// Which channels of a photo hold only noise: red, green, blue. Neither
// the white balance (its tables and the cast removal) nor the tone steps
// (luminosity, dynamics, the final tables) change such a channel.
struct TNoiseChannels {
    std::array<bool, 3> only{};

    bool any() const { return only[0] || only[1] || only[2]; }
    bool all() const { return only[0] && only[1] && only[2]; }
    // The channels a tone step leaves alone. A photo whose every channel
    // rests at an end is dark or bright as a whole, not missing a colour:
    // its tone is corrected in every channel, as in any other photo.
    TNoiseChannels forTone() const { return all() ? TNoiseChannels{} : *this; }
    friend bool operator==(const TNoiseChannels&, const TNoiseChannels&) = default;
};

}  // namespace engine
