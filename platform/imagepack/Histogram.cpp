#include "Histogram.h"

#include <algorithm>
#include <vector>

#include <omp.h>

namespace imagepack {

uint8_t greyLevel(uint8_t r, uint8_t g, uint8_t b, TGreyCoefficients weights) {
    const int64_t sum = int64_t(r) * weights.red + int64_t(g) * weights.green + int64_t(b) * weights.blue;
    return uint8_t(std::clamp<int64_t>(sum / 100, 0, 255));
}

namespace {

// Counts every row of the bitmap into per-thread partial histograms and
// adds them up. Integer sums do not depend on the order of addition, so the
// result is the same for any number of threads.
template <class Histograms, class CountRow>
Histograms countRows(const TBitmap& bitmap, CountRow countRow) {
    Histograms total{};
    if (bitmap.empty()) return total;
    const int64_t height = bitmap.height();
    std::vector<Histograms> partial(size_t(std::max(1, omp_get_max_threads())));
#pragma omp parallel num_threads(int(partial.size()))
    {
        Histograms& mine = partial[size_t(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int64_t y = 0; y < height; ++y) countRow(bitmap.scanline(y), bitmap.width(), mine);
    }
    for (const Histograms& h : partial) total += h;
    return total;
}

// Two sets of counts, one for the even and one for the odd pixels of a
// row: neighbouring pixels of a photo mostly share their values, and two
// counters taking turns can be raised at once where a single one would
// wait for its own previous increment.
struct TChannelCounts {
    TChannelHistograms set[2];
    TChannelCounts& operator+=(const TChannelCounts& o) {
        for (int s = 0; s < 2; ++s) add(set[s], o.set[s]);
        return *this;
    }
    TChannelHistograms total() const {
        TChannelHistograms sum = set[0];
        add(sum, set[1]);
        return sum;
    }
    static void add(TChannelHistograms& to, const TChannelHistograms& from) {
        for (size_t i = 0; i < 256; ++i) {
            to.red[i] += from.red[i];
            to.green[i] += from.green[i];
            to.blue[i] += from.blue[i];
            to.grey[i] += from.grey[i];
        }
    }
};

// Grey counts in two sets, for the reason given above.
struct TGreyCounts {
    THistogram256 set[2]{};
    TGreyCounts& operator+=(const TGreyCounts& o) {
        for (int s = 0; s < 2; ++s)
            for (size_t i = 0; i < 256; ++i) set[s][i] += o.set[s][i];
        return *this;
    }
};

// Weighted byte values, so that a pixel's grey level is three loads, two
// additions and one division.
struct TGreyWeights {
    std::array<int64_t, 256> red, green, blue;
    explicit TGreyWeights(TGreyCoefficients weights) {
        for (int v = 0; v < 256; ++v) {
            red[size_t(v)] = int64_t(v) * weights.red;
            green[size_t(v)] = int64_t(v) * weights.green;
            blue[size_t(v)] = int64_t(v) * weights.blue;
        }
    }
    size_t level(const uint8_t* p) const {
        return size_t(std::clamp<int64_t>((red[p[0]] + green[p[1]] + blue[p[2]]) / 100, 0, 255));
    }
};

struct THueCounts {
    THistogram360 h{};
    THueCounts& operator+=(const THueCounts& o) {
        for (size_t i = 0; i < 360; ++i) h[i] += o.h[i];
        return *this;
    }
};

}  // namespace

TChannelHistograms channelHistograms(const TBitmap& bitmap) { return channelHistograms(bitmap, greyCoefficients()); }

TChannelHistograms channelHistograms(const TBitmap& bitmap, TGreyCoefficients weights) {
    const TGreyWeights grey(weights);
    auto countPixel = [&](const uint8_t* p, TChannelHistograms& h) {
        ++h.red[p[0]];
        ++h.green[p[1]];
        ++h.blue[p[2]];
        ++h.grey[grey.level(p)];
    };
    auto countRow = [&](const uint8_t* p, int64_t width, TChannelCounts& c) {
        int64_t x = 0;
        for (; x + 1 < width; x += 2, p += 6) {
            countPixel(p, c.set[0]);
            countPixel(p + 3, c.set[1]);
        }
        if (x < width) countPixel(p, c.set[0]);
    };
    return countRows<TChannelCounts>(bitmap, countRow).total();
}

THistogram256 greyHistogram(const TBitmap& bitmap) { return greyHistogram(bitmap, greyCoefficients()); }

THistogram256 greyHistogram(const TBitmap& bitmap, TGreyCoefficients weights) {
    const TGreyWeights grey(weights);
    auto countRow = [&](const uint8_t* p, int64_t width, TGreyCounts& c) {
        int64_t x = 0;
        for (; x + 1 < width; x += 2, p += 6) {
            ++c.set[0][grey.level(p)];
            ++c.set[1][grey.level(p + 3)];
        }
        if (x < width) ++c.set[0][grey.level(p)];
    };
    const TGreyCounts counts = countRows<TGreyCounts>(bitmap, countRow);
    THistogram256 total = counts.set[0];
    for (size_t i = 0; i < 256; ++i) total[i] += counts.set[1][i];
    return total;
}

int32_t hueDegrees(uint8_t r, uint8_t g, uint8_t b) {
    const int32_t high = std::max({r, g, b});
    const int32_t low = std::min({r, g, b});
    const int32_t delta = high - low;
    if (delta == 0) return 0;
    // Each numerator is made non-negative so that the integer division
    // rounds down.
    int32_t numerator;
    if (high == r)
        numerator = 60 * (int32_t(g) - b) + 360 * delta;
    else if (high == g)
        numerator = 60 * (int32_t(b) - r) + 120 * delta;
    else
        numerator = 60 * (int32_t(r) - g) + 240 * delta;
    return (numerator / delta) % 360;
}

THistogram360 hueHistogram(const TBitmap& bitmap) {
    auto countRow = [](const uint8_t* p, int64_t width, THueCounts& c) {
        for (int64_t x = 0; x < width; ++x, p += 3) ++c.h[size_t(hueDegrees(p[0], p[1], p[2]))];
    };
    return countRows<THueCounts>(bitmap, countRow).h;
}

}  // namespace imagepack
