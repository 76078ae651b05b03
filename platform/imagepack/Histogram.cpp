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
    // Weighted byte values from tables, so the per-pixel work is three
    // loads, two additions and one division.
    std::array<int64_t, 256> wr, wg, wb;
    for (int v = 0; v < 256; ++v) {
        wr[size_t(v)] = int64_t(v) * weights.red;
        wg[size_t(v)] = int64_t(v) * weights.green;
        wb[size_t(v)] = int64_t(v) * weights.blue;
    }
    auto countPixel = [&](const uint8_t* p, TChannelHistograms& h) {
        ++h.red[p[0]];
        ++h.green[p[1]];
        ++h.blue[p[2]];
        const int64_t grey = (wr[p[0]] + wg[p[1]] + wb[p[2]]) / 100;
        ++h.grey[size_t(std::clamp<int64_t>(grey, 0, 255))];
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
