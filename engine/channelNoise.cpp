#include "engine/channelNoise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/histogramTools.h"
#include "platform/imagepack/Histogram.h"

namespace engine {

namespace {

template <class Count>
TChannelSpread spreadOf(std::span<const Count> counts) {
    TChannelSpread s;
    s.mean = histogramMoments(counts).Mean;
    uint64_t total = 0, awayFromBlack = 0, awayFromWhite = 0, nearBlack = 0, nearWhite = 0;
    const int last = int(counts.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const uint64_t c = uint32_t(counts[size_t(i)]);
        total += c;
        if (i > NoiseReach) awayFromBlack += c;
        if (i < last - NoiseReach) awayFromWhite += c;
        if (i <= NoiseNear) nearBlack += c;
        if (i >= last - NoiseNear) nearWhite += c;
    }
    if (total == 0) return s;
    // The median: the lowest level at or below which half the pixels lie.
    int median = 0;
    for (uint64_t below = 0; median <= last; ++median) {
        below += uint32_t(counts[size_t(median)]);
        if (2 * below >= total) break;
    }
    s.median = median;
    auto percent = [total](uint64_t part) { return double(part) / double(total) * 100.0; };
    s.percentAwayFromBlack = percent(awayFromBlack);
    s.percentAwayFromWhite = percent(awayFromWhite);
    s.percentNearBlack = percent(nearBlack);
    s.percentNearWhite = percent(nearWhite);
    return s;
}

// About this many cells over the photo, whatever its shape: enough to
// hold its picture, coarse enough that a cell's mean averages out the
// noise of single pixels.
constexpr int64_t GridCells = 4096;

// Per cell and channel: the sum of the levels, and the sum of the level
// differences to the right and lower neighbours (the detail).
struct TCellSums {
    std::array<uint64_t, 3> level{};
    std::array<uint64_t, 3> detail{};
    uint64_t pixels = 0;
};

// What becomes of the pixels beyond the last whole cell: added to the
// last row and column of cells, or left out.
enum class TEdge { foldedIn, leftOut };

// The sums of a grid of columns x rows cells of side pixels from the top
// left corner. One band of cells a thread: integer sums, the same for any
// number of threads.
std::vector<TCellSums> sumCells(const imagepack::TBitmap& photo, int64_t side, int64_t columns, int64_t rows,
                                TEdge edge) {
    const int64_t w = photo.width(), h = photo.height();
    const int64_t xEnd = edge == TEdge::foldedIn ? w : columns * side;
    std::vector<TCellSums> cells(size_t(columns * rows));
#pragma omp parallel for schedule(dynamic)
    for (int64_t band = 0; band < rows; ++band) {
        const int64_t y0 = band * side, y1 = band + 1 == rows && edge == TEdge::foldedIn ? h : y0 + side;
        TCellSums* cellRow = cells.data() + band * columns;
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* p = photo.scanline(y);
            const uint8_t* below = y + 1 < h ? photo.scanline(y + 1) : nullptr;
            for (int64_t x = 0; x < xEnd; ++x) {
                TCellSums& cell = cellRow[std::min(x / side, columns - 1)];
                const uint8_t* q = p + 3 * x;
                ++cell.pixels;
                for (int c = 0; c < 3; ++c) {
                    cell.level[size_t(c)] += q[c];
                    if (x + 1 < w) cell.detail[size_t(c)] += uint64_t(std::abs(int(q[3 + c]) - int(q[c])));
                    if (below) cell.detail[size_t(c)] += uint64_t(std::abs(int(below[3 * x + c]) - int(q[c])));
                }
            }
        }
    }
    return cells;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = double(a.size());
    if (a.empty()) return std::numeric_limits<double>::quiet_NaN();
    double ma = 0.0, mb = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double da = a[i] - ma, db = b[i] - mb;
        sab += da * db;
        saa += da * da;
        sbb += db * db;
    }
    // A channel (or a pair) that does not vary follows nothing.
    if (!(saa > 0.0) || !(sbb > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    return sab / std::sqrt(saa * sbb);
}

// The correlations of TChannelFollowing (picture, detail) on a grid of
// cells of side pixels; what is left beyond the last whole cell is folded
// into the last row and column.
struct TCorrelations {
    double picture = std::numeric_limits<double>::quiet_NaN();
    double detail = std::numeric_limits<double>::quiet_NaN();
};

std::array<TCorrelations, 3> correlationsOnCells(const imagepack::TBitmap& photo, int64_t side) {
    std::array<TCorrelations, 3> result;
    const int64_t w = photo.width(), h = photo.height();
    if (photo.empty()) return result;
    const int64_t columns = std::max<int64_t>(1, w / side), rows = std::max<int64_t>(1, h / side);
    const std::vector<TCellSums> cells = sumCells(photo, side, columns, rows, TEdge::foldedIn);
    const size_t n = cells.size();
    std::array<std::vector<double>, 3> level, detail;
    for (int c = 0; c < 3; ++c) {
        level[size_t(c)].resize(n);
        detail[size_t(c)].resize(n);
        for (size_t i = 0; i < n; ++i) {
            const double pixels = double(cells[i].pixels);
            level[size_t(c)][i] = double(cells[i].level[size_t(c)]) / pixels;
            detail[size_t(c)][i] = double(cells[i].detail[size_t(c)]) / pixels;
        }
    }
    for (int c = 0; c < 3; ++c) {
        const size_t a = size_t((c + 1) % 3), b = size_t((c + 2) % 3);
        std::vector<double> othersLevel(n), othersDetail(n);
        for (size_t i = 0; i < n; ++i) {
            othersLevel[i] = (level[a][i] + level[b][i]) / 2.0;
            othersDetail[i] = (detail[a][i] + detail[b][i]) / 2.0;
        }
        result[size_t(c)].picture = correlation(level[size_t(c)], othersLevel);
        result[size_t(c)].detail = correlation(level[size_t(c)], othersDetail);
    }
    return result;
}

// On about GridCells cells over the photo.
std::array<TCorrelations, 3> channelFollowing(const imagepack::TBitmap& photo) {
    const int64_t w = photo.width(), h = photo.height();
    const int64_t side = std::max<int64_t>(1, int64_t(std::sqrt(double(w) * double(h) / double(GridCells))));
    return correlationsOnCells(photo, side);
}

// The picture each channel carries of its own (TChannelFollowing::
// ownPicture), on whole cells of side pixels aligned with the photo's top
// left corner, as JPEG's blocks are; the pixels beyond the
// last whole cell are left out, so that every cell holds the same. Only the
// cells within NoiseReach of the level the channel rests at count (the end
// its median lies within NoiseRestLevels of, else its median): the few
// things far from it, a dark object in a clipped channel, are what the
// levels already allow, not a picture spread over the channel.
struct TOwnPicture {
    double ownPicture = 0.0;
    double cellSpread = 0.0;
};

std::array<TOwnPicture, 3> ownPictures(const imagepack::TBitmap& photo, const std::array<TChannelSpread, 3>& spread,
                                       int64_t side) {
    std::array<TOwnPicture, 3> result{};
    const int64_t w = photo.width(), h = photo.height();
    const int64_t columns = w / side, rows = h / side;
    if (photo.empty() || columns * rows < 2) return result;
    const std::vector<TCellSums> cells = sumCells(photo, side, columns, rows, TEdge::leftOut);
    const size_t n = cells.size();
    for (int c = 0; c < 3; ++c) {
        const size_t a = size_t((c + 1) % 3), b = size_t((c + 2) % 3);
        const int median = spread[size_t(c)].median;
        const double restLevel = median <= NoiseRestLevels         ? 0.0
                                 : median >= 255 - NoiseRestLevels ? 255.0
                                                                   : double(median);
        std::vector<double> level(n), othersDetail(n);
        std::vector<char> near(n);
        double meanLevel = 0.0, meanDetail = 0.0, allLevels = 0.0;
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            const double pixels = double(cells[i].pixels);
            level[i] = double(cells[i].level[size_t(c)]) / pixels;
            allLevels += level[i];
            othersDetail[i] = double(cells[i].detail[a] + cells[i].detail[b]) / (2.0 * pixels);
            near[i] = std::abs(level[i] - restLevel) <= double(NoiseReach);
            if (!near[i]) continue;
            meanLevel += level[i];
            meanDetail += othersDetail[i];
            ++kept;
        }
        allLevels /= double(n);
        double levelVariance = 0.0;
        for (size_t i = 0; i < n; ++i) levelVariance += (level[i] - allLevels) * (level[i] - allLevels);
        result[size_t(c)].cellSpread = std::sqrt(levelVariance / double(n));
        if (kept < 2) continue;
        meanLevel /= double(kept);
        meanDetail /= double(kept);
        // What the others' detail explains: the least-squares line through
        // the cells.
        double covariance = 0.0, detailVariance = 0.0;
        for (size_t i = 0; i < n; ++i) {
            if (!near[i]) continue;
            covariance += (level[i] - meanLevel) * (othersDetail[i] - meanDetail);
            detailVariance += (othersDetail[i] - meanDetail) * (othersDetail[i] - meanDetail);
        }
        const double slope = detailVariance > 0.0 ? covariance / detailVariance : 0.0;
        std::vector<double> rest(n);
        for (size_t i = 0; i < n; ++i)
            rest[i] = level[i] - meanLevel - slope * (othersDetail[i] - meanDetail);
        // What is left, shared with the neighbour to the right and below.
        double shared = 0.0;
        int64_t pairs = 0;
        auto pair = [&](size_t i, size_t j) {
            if (!near[i] || !near[j]) return;
            shared += rest[i] * rest[j];
            ++pairs;
        };
        for (int64_t row = 0; row < rows; ++row)
            for (int64_t column = 0; column < columns; ++column) {
                const size_t i = size_t(row * columns + column);
                if (column + 1 < columns) pair(i, i + 1);
                if (row + 1 < rows) pair(i, i + size_t(columns));
            }
        if (pairs > 0) result[size_t(c)].ownPicture = std::sqrt(std::max(0.0, shared / double(pairs)));
    }
    return result;
}

}  // namespace

TChannelSpread channelSpread(std::span<const uint32_t> counts) { return spreadOf(counts); }
TChannelSpread channelSpread(std::span<const int32_t> counts) { return spreadOf(counts); }

TPhotoChannels measurePhotoChannels(const imagepack::TBitmap& photo) {
    TPhotoChannels m;
    const imagepack::TChannelHistograms h = imagepack::channelHistograms(photo);
    m.spread = {channelSpread(std::span<const uint32_t>(h.red)), channelSpread(std::span<const uint32_t>(h.green)),
                channelSpread(std::span<const uint32_t>(h.blue))};
    const std::array<TCorrelations, 3> following = channelFollowing(photo);
    const std::array<TOwnPicture, 3> own = ownPictures(photo, m.spread, OwnPictureCell);
    for (size_t c = 0; c < 3; ++c) {
        m.following[c].picture = following[c].picture;
        m.following[c].detail = following[c].detail;
        m.following[c].ownPicture = own[c].ownPicture;
        m.following[c].cellSpread = own[c].cellSpread;
    }
    m.cells = (photo.width() / OwnPictureCell) * (photo.height() / OwnPictureCell);
    m.fineCells = (photo.width() / FineCell) * (photo.height() / FineCell);
    // The finer grid only where the judge reads it: a photo of few cells.
    if (m.cells < FewestCells) {
        const std::array<TCorrelations, 3> fine = correlationsOnCells(photo, FineCell);
        const std::array<TOwnPicture, 3> fineOwn = ownPictures(photo, m.spread, FineCell);
        for (size_t c = 0; c < 3; ++c) {
            m.following[c].finePicture = fine[c].picture;
            m.following[c].fineDetail = fine[c].detail;
            m.following[c].fineOwnPicture = fineOwn[c].ownPicture;
        }
    }
    return m;
}

namespace {

enum class TEnd { none, black, white };

// The end a channel rests at, by its levels alone.
TEnd restingEnd(const TChannelSpread& s) {
    if (std::isnan(s.mean)) return TEnd::black;
    if (s.median <= NoiseRestLevels && s.percentAwayFromBlack < NoiseTailPercent) return TEnd::black;
    if (s.median >= 255 - NoiseRestLevels && s.percentAwayFromWhite < NoiseTailPercent) return TEnd::white;
    return TEnd::none;
}

// Whether channel c is as dim (or as washed out) as the other two.
bool asDimAsTheOthers(const TPhotoChannels& photo, int c, TEnd end) {
    auto distance = [&](int k) {
        const double mean = photo.spread[size_t(k)].mean;
        return end == TEnd::black ? mean : 255.0 - mean;
    };
    const double own = distance(c);
    const double others = std::max(distance((c + 1) % 3), distance((c + 2) % 3));
    if (std::isnan(own)) return false;
    return !(own < AsDimAsTheOthers * others);
}

// Whether channel c is much flatter over the photo's cells than the
// livelier of the other two (FlatterThanTheOthers).
bool flatterThanTheOthers(const TPhotoChannels& photo, int c) {
    const double own = photo.following[size_t(c)].cellSpread;
    const double others = std::max(photo.following[size_t((c + 1) % 3)].cellSpread,
                                   photo.following[size_t((c + 2) % 3)].cellSpread);
    return own < FlatterThanTheOthers * others;
}

// How much of the photo the judge can read: enough cells of
// OwnPictureCell pixels for every line; few of them, where the picture is
// read on the finer grid; too few even of those.
enum class TReach { whole, fineCells, tooSmall };

TReach reachOf(const TPhotoChannels& photo) {
    if (photo.cells >= FewestCells) return TReach::whole;
    return photo.fineCells >= FewestFineCells ? TReach::fineCells : TReach::tooSmall;
}

// Whether channel c carries a picture on the grid of FineCell pixels: one
// of its own, or the others' picture rather than their detail.
bool carriesAFinePicture(const TChannelFollowing& f) {
    if (f.fineOwnPicture >= CarriesItsOwnFinePicture) return true;
    return f.finePicture >= FollowsTheFinePicture &&
           f.finePicture - f.fineDetail >= FollowsTheFinePictureMoreThanDetail;
}

// Whether channel c carries a picture: one of its own, or the picture of
// the other two rather than their detail. Towards white, ringing lowers
// the channel where the others have edges: its correlation with their
// detail counts with the sign turned. Away from an end (TEnd::none) only
// the plain lines tell; in a photo of few cells the line of picture
// against detail is read on the finer grid.
bool carriesAPicture(const TChannelFollowing& f, TEnd end, TReach reach) {
    if (f.ownPicture >= CarriesItsOwnPicture) return true;
    if (reach == TReach::fineCells && carriesAFinePicture(f)) return true;
    if (f.ownPicture < FaintestPicture) return false;
    const double picture = f.picture;
    const double detail = end == TEnd::white ? -f.detail : f.detail;
    // A channel that does not vary, or beside others that do not, follows
    // nothing.
    if (std::isnan(picture)) return false;
    if (picture >= FollowsThePicture) return true;
    if (end == TEnd::none || reach == TReach::fineCells) return false;
    // Others without detail: only the picture can tell.
    if (std::isnan(detail)) return false;
    return picture >= FollowsThePictureAtLeast && picture - detail >= FollowsThePictureMoreThanDetail;
}

// Whether channel c, as lively as the others, holds no picture at all:
// hardly any of its own, and not the others' either (NoPictureOfItsOwn).
bool holdsNoPicture(const TChannelFollowing& f) {
    return f.ownPicture < NoPictureOfItsOwn && !std::isnan(f.picture) && f.picture < FollowsThePictureAtAll;
}

}  // namespace

TNoiseChannels judgeNoiseChannels(const TPhotoChannels& photo) {
    TNoiseChannels n;
    const TReach reach = reachOf(photo);
    for (int c = 0; c < 3; ++c) {
        const TChannelSpread& spread = photo.spread[size_t(c)];
        const TChannelFollowing& f = photo.following[size_t(c)];
        const TEnd end = restingEnd(spread);
        if (end != TEnd::none) {
            n.only[size_t(c)] = !asDimAsTheOthers(photo, c, end) && !carriesAPicture(f, end, reach);
            continue;
        }
        // Too small to tell a channel away from the ends: a picture.
        if (reach == TReach::tooSmall) continue;
        // Resting elsewhere: ringing lifts a channel near black as at the
        // end (clipped at 0), beyond NoiseReach it spreads to both sides.
        const TEnd towards = spread.median <= NoiseReach ? TEnd::black : TEnd::none;
        if (flatterThanTheOthers(photo, c))
            n.only[size_t(c)] = !carriesAPicture(f, towards, reach);
        else
            n.only[size_t(c)] = reach == TReach::whole && holdsNoPicture(f);
    }
    return n;
}

TNoiseChannels noiseChannels(const imagepack::TBitmap& photo) {
    return judgeNoiseChannels(measurePhotoChannels(photo));
}

}  // namespace engine
