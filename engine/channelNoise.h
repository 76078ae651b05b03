#pragma once
// Whether a colour channel holds only compression noise: a channel that
// was emptied (0), clipped (255) or set to one level over the photo (near
// an end or anywhere between), in which all that varies is what JPEG
// compression scattered around that level. Stretching such a channel, by a
// white-balance ratio, a balance table or a tone curve, turns the noise
// into speckle, streaks and blocks of a colour the photo never had; every
// step that corrects channels one by one leaves it alone, at its level
// and with its spread, and the tone is decided from the other channels.
//
// The engine is the one judge, once per photo, from the whole photo: the
// white-balance tool measures a small copy and reports every channel's
// ratio, which the engine sets to 1 for a channel judged here.
//
// A channel's levels alone cannot tell: ringing along edges lifts an
// emptied channel's mean to 6 in a detailed photo, while a channel of an
// underexposed or night photo, or a dim channel under water or tungsten
// light, falls to 3. What tells them apart is what the channel follows:
// - a channel that carries the picture follows the picture of the other
//   two, their levels: where they are bright it is bright;
// - ringing follows the detail of the other two, not their levels: it
//   rises where they have edges, wherever those lie in brightness;
// - a faint picture unlike the others' (a blue of its own) carries from
//   one cell of the photo to the next, where compression scatters each
//   macroblock on its own.
// All are measured on grids of cells (means over blocks of the photo), so
// that the JPEG noise of single pixels averages out.
#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "platform/imagepack/Bitmap.h"

namespace engine {

// How one channel's values lie against the two ends of the scale and
// around its own middle.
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
    // The level at or below which half the pixels lie; 0 without pixels.
    int median = 0;
};

// What one channel follows over the photo's cells: the correlation of its
// cell means with the mean of the other two channels' cell means (their
// picture), and with the mean of their detail (how much they change from
// pixel to pixel within the cell). Not a number where the channel or the
// others do not vary from cell to cell.
//
// ownPicture: how far, in levels, the channel carries a picture of its
// own, whether or not it looks like the others'. Measured on cells of one
// JPEG macroblock (OwnPictureCell pixels): the channel's cell means less
// the part the others' detail explains (ringing), then the covariance of
// what is left between neighbouring cells, square-rooted. Compression
// scatters each macroblock on its own, so its noise hardly carries from a
// cell to the next; a picture does. 0 where there is no such variation or
// fewer than two cells.
//
// cellSpread: how far the channel's means over those same cells spread
// over the whole photo (their standard deviation, in levels): what the
// channel holds beside the noise of single pixels. 0 where there are
// fewer than two cells.
//
// finePicture, fineDetail, fineOwnPicture: picture, detail and ownPicture
// on cells of FineCell pixels, for a photo of too few cells of
// OwnPictureCell pixels (fewer than FewestCells); not measured in a larger
// photo (not a number, and 0).
struct TChannelFollowing {
    double picture = 0.0;
    double detail = 0.0;
    double ownPicture = 0.0;
    double cellSpread = 0.0;
    double finePicture = std::numeric_limits<double>::quiet_NaN();
    double fineDetail = std::numeric_limits<double>::quiet_NaN();
    double fineOwnPicture = 0.0;
};

// Everything the judge reads of a photo, red, green, blue, and how many
// whole cells of OwnPictureCell and of FineCell pixels it holds
// (measurements made by hand count as a photo large enough).
struct TPhotoChannels {
    std::array<TChannelSpread, 3> spread{};
    std::array<TChannelFollowing, 3> following{};
    int64_t cells = std::numeric_limits<int64_t>::max();
    int64_t fineCells = std::numeric_limits<int64_t>::max();
};

// The levels: a channel that holds only noise rests at one level near an
// end (0, 255, or the few levels a channel set by hand to a constant
// sits at), half its pixels within NoiseRestLevels of the end, and JPEG
// ringing takes few of them far: even at quality 30 under 5 % lie more
// than NoiseReach levels from the end (2.2 % in a detailed photo, 1 %
// usually). Channels of underexposed and night photos rest there too.
inline constexpr int NoiseRestLevels = 8;
inline constexpr int NoiseReach = 48;
inline constexpr double NoiseTailPercent = 5.0;
inline constexpr int NoiseNear = 2;

// What the channel follows, measured on 11 real photos at JPEG qualities
// 30 to 95 with 4:2:0 and 4:4:4 sampling (768 channels emptied, clipped
// or set to 3 to 6 levels): such a channel follows the others' picture at
// most 0.45; where it follows it more than their detail (by up to 0.19, a
// channel set to a few levels at quality 95, without ringing), it follows
// it at most 0.10. A dim channel that carries the picture (x 0.10 or
// x 0.15, a night look, the blue of a warm photo) follows the picture at
// least 0.6, or at least 0.2 and by 0.2 or more than the detail, in all
// but a few cases where ringing outweighs a picture at a tenth of its
// level, or where the channel's picture is not the others': those carry
// a picture of their own (below).
inline constexpr double FollowsThePicture = 0.56;
inline constexpr double FollowsThePictureMoreThanDetail = 0.10;
inline constexpr double FollowsThePictureAtLeast = 0.20;

// A faint channel can carry a picture that the others' picture does not
// explain (the blue of a mandrill's face at night, a red channel at a
// tenth under a green roof) and whose edges ring as much as it varies.
// What it carries of its own tells. Measured on the 11 real photos above
// at half, full, twice and four times their size (3696 channels of noise,
// 2904 carrying a picture): a channel of noise carries at most 0.92
// levels of its own (1.32 when set to a few levels at quality 30, where
// each macroblock's mean is off by up to 3 levels); a channel dimmed to
// 0.15 or 0.10 of its level, or the dim channel of a warm photo, at least
// 1.63 at half size, 1.93 at full size and 2.35 beyond.
inline constexpr int OwnPictureCell = 16;
inline constexpr double CarriesItsOwnPicture = 1.4;

// Under this a channel carries too little to tell a picture by: in a
// large photo (2000 pixels and more) a channel set to a few levels, or
// clipped, at quality 95 follows the picture as closely as a picture does
// (0.60 against 0.56), where rounding in smooth gradients follows their
// level; it carries at most 0.38 levels of its own. A faint channel that
// follows the picture carries 0.84 or more, but for a night blue that
// averages one level (0.32 to 0.85), which holds hardly more than noise:
// under the line it is left as it is.
inline constexpr double FaintestPicture = 0.5;

// A channel at least this share as far from its end as the others are
// (their farthest) is as dim as the photo: a photo dark or washed out as a
// whole is corrected as a whole. An emptied channel is 4 % as bright as
// the others at most, one set to 6 levels in a dark photo 12 %; the
// dimmest channel of a photo darkened as a whole (the blue of a warm one)
// is 27 % as bright as the brightest.
inline constexpr double AsDimAsTheOthers = 0.2;

// A channel that rests at a level away from the ends (set by hand to one
// level, 10 or 128, over the photo) holds what JPEG scattered around that
// level as a channel at an end does, but its pixels spread to both sides
// and ringing neither lifts nor lowers it: its levels tell nothing, what
// it holds beside that noise does. Measured on the 11 real photos above at
// half and full size and 113 to 200 pixels wide, one channel set to 10 to
// 220 at qualities 30 to 95 (2007 channels), against fogged, washed-out
// and half-contrast photos, channels at x 0.3 and x 0.5, and channels at a
// fifth and a tenth of their contrast:
// - such a channel spreads over the cells at most 0.10 as far as the
//   livelier of the other two (0.15 in photos of fewer than FewestCells),
//   where the channels of a fogged or washed-out photo spread at least
//   0.39 as far; a channel at x 0.5 can be as flat as 0.19 (where it was
//   weak already), but carries 6.1 levels of its own or more;
// - it carries at most 0.98 levels of its own (1.12 in the small photos),
//   and where it carries 0.5 or more, follows the others' picture at most
//   0.29 (0.52); a channel at a tenth of its contrast carries 1.14 or more,
//   and where under CarriesItsOwnPicture, follows the picture at least 0.61.
// A channel no flatter than this share of the others is as lively as the
// photo (a fogged photo is corrected as a whole); a flatter one is judged
// by what it carries, as one at an end, but for the line of picture
// against detail, which only holds where ringing pushes the channel one
// way: near black.
inline constexpr double FlatterThanTheOthers = 0.25;

// Under this many cells (a photo of about 200 by 130 pixels) what a
// channel carries from one cell of OwnPictureCell pixels to the next, and
// how it follows the others' detail, rest on too little to tell a faint
// picture from noise. Measured on the 11 real photos at 120, 160 and 200
// pixels on the longer side where they hold fewer cells (750 channels set
// to 0, 10, 60, 128 or 200 at qualities 30 and 85, against each channel at
// x 0.1, 0.2 and 0.3, under water, under tungsten light, at qualities 90
// and 75): a channel of noise carries up to 1.09 levels of its own there,
// follows the others' picture (read nearly pixel by pixel) up to 0.55 and
// more than their detail by up to 0.25; a channel at x 0.1 carries as
// little as 0.43 (0 in thumbnails of 80 pixels) and follows the picture
// as little as -0.14 (a blue of its own). There the plain lines hold, and
// the picture is read on cells of FineCell pixels (a JPEG block) instead:
// - a channel of noise carries at most 1.40 levels of its own on them,
//   where a channel at x 0.1 carries 1.22 or more at quality 90 (those
//   under 1.5 follow the others' picture there at least 0.81, and more
//   than their detail), 0.89 at quality 75 (4:2:0; those under 1.5 follow
//   it at least 0.56, but one in 325 that carries 1.495 and follows 0.37
//   against 0.59, which is left as it is);
// - a channel of noise follows the others' picture there up to 0.69, but
//   then follows their detail more (ringing); where it follows the picture
//   more than the detail by FollowsTheFinePictureMoreThanDetail, it
//   follows it at most 0.47.
inline constexpr int64_t FewestCells = 100;
inline constexpr int FineCell = 8;
inline constexpr double CarriesItsOwnFinePicture = 1.5;
inline constexpr double FollowsTheFinePicture = 0.52;
inline constexpr double FollowsTheFinePictureMoreThanDetail = 0.1;

// Under this many cells of FineCell pixels (a thumbnail of 80 pixels, or a
// strip 120 pixels wide and 50 high) even those rest on too little: a
// channel of noise carries up to 1.53 levels of its own on them, one at
// x 0.1 as little as 0.82. There a channel away from the ends is taken for
// a picture, and one at an end is judged by the lines of a large photo:
// most channels emptied at an end stay noise (64 of 66 at 80 pixels), a
// channel set to a level between is corrected as a picture. Undegraded
// strips of a photo 80 pixels wide, and channels at x 0.1 to 0.3, under
// water or tungsten light, were taken for noise by the plain lines alone.
inline constexpr int64_t FewestFineCells = 120;

// A channel as lively as the others (not FlatterThanTheOthers) can still
// hold only noise: beside a foggy or washed-out picture the others vary as
// little. It carries hardly a picture of its own and does not follow the
// others'; a channel of the photo does one or the other. Measured at 256
// pixels with the other two channels at 8, 15 and 30 % of their contrast
// (one channel set to 10, 60, 128 or 200, qualities 30 and 75; 792
// channels), against every other channel of those photos, whole photos at
// that contrast at 256 and 400 pixels and the photos of 200 to 320 pixels
// above (5001 channels as lively as the others): no channel of a photo
// carries under 0.74 levels of its own while following the others' picture
// under 0.3 (the nearest: 0.74 and 0.27, a blue at 8 % of its contrast,
// quality 30). With this line 42 % of the channels of noise beside others
// at 8 % are judged noise at quality 30 (25 % without), 78 % at 15 % (70
// %), 96 to 100 % at quality 75; the rest carry up to 1.8 levels of their
// own or follow the others' picture up to 0.67, as the faintest channels of
// a photo do, and are left as they are. A channel at a twentieth or a tenth
// of its contrast is flatter than the others and judged by the lines above.
inline constexpr double NoPictureOfItsOwn = 0.7;
inline constexpr double FollowsThePictureAtAll = 0.3;

// Which channels of a photo hold only noise: red, green, blue. Neither
// the white balance (its tables and the cast removal) nor the tone steps
// (luminosity, dynamics, the final tables) change such a channel.
struct TNoiseChannels {
    std::array<bool, 3> only{};

    bool any() const { return only[0] || only[1] || only[2]; }
    bool all() const { return only[0] && only[1] && only[2]; }
    // The channels a tone step leaves alone. A photo whose every channel
    // holds only noise is black or white as a whole, not missing a colour:
    // its tone is corrected in every channel, as in any other photo.
    TNoiseChannels forTone() const { return all() ? TNoiseChannels{} : *this; }
    friend bool operator==(const TNoiseChannels&, const TNoiseChannels&) = default;
};

// The spread of one channel from its 256 counts.
TChannelSpread channelSpread(std::span<const uint32_t> counts);
TChannelSpread channelSpread(std::span<const int32_t> counts);

// The measurements of a photo: the spreads from all its pixels, what each
// channel follows from its grid of cells.
TPhotoChannels measurePhotoChannels(const imagepack::TBitmap& photo);

// The rule, on the measurements.
TNoiseChannels judgeNoiseChannels(const TPhotoChannels& photo);

// The judge: measurePhotoChannels, then judgeNoiseChannels.
TNoiseChannels noiseChannels(const imagepack::TBitmap& photo);

}  // namespace engine
