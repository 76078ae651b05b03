#include "engine/histogramTools.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

template <class Count>
THistogramMoments computeMoments(std::span<const Count> counts) {
    THistogramMoments m;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (counts.empty()) {
        m.Mean = m.StandardDeviation = nan;
        return m;
    }
    const int32_t last = int32_t(counts.size()) - 1;
    auto c = [&](int32_t i) { return uint64_t(uint32_t(counts[size_t(i)])); };

    int32_t minimum = 0;
    while (minimum < last && c(minimum) == 0) ++minimum;
    int32_t maximum = last;
    while (maximum > 0 && c(maximum) == 0) --maximum;
    m.Minimum = minimum;
    m.Maximum = maximum;

    int32_t mode = minimum;
    for (int32_t i = minimum; i <= maximum; ++i)
        if (c(i) > c(mode)) mode = i;
    m.Mode = mode;

    // Extended precision sums: a large photo's S2 exceeds what a double
    // holds exactly.
    uint64_t n = 0;
    long double s1 = 0, s2 = 0;
    for (int32_t i = minimum; i <= maximum; ++i) {
        const uint64_t count = c(i);
        n += count;
        s1 += (long double)i * count;
        s2 += (long double)i * i * count;
    }
    m.N = int64_t(n);
    const long double ln = (long double)n;
    m.Mean = n == 0 ? nan : double(s1 / ln);

    if (n < 2) {
        m.StandardDeviation = nan;
        m.Skewness = 0;
        m.Kurtosis = 0;
    } else {
        // The deviation works from the mean as stored, like every reader of
        // these statistics sees it.
        const long double mean = m.Mean;
        m.StandardDeviation = double(sqrtl((s2 - mean * mean * ln) / (ln - 1)));
        const long double sd = m.StandardDeviation;
        const long double variance = sd * sd * (ln - 1) / ln;
        // Central moments summed directly: expanding them from raw sums
        // leaves a small non-zero skewness on symmetric data, and the
        // exposure rules test its sign.
        long double m3 = 0, m4 = 0;
        for (int32_t i = minimum; i <= maximum; ++i) {
            const long double d = i - mean;
            const long double d2 = d * d;
            m3 += d2 * d * c(i);
            m4 += d2 * d2 * c(i);
        }
        m3 /= ln;
        m4 /= ln;
        if (variance == 0) {
            m.Skewness = nan;
            m.Kurtosis = 0;
        } else {
            m.Skewness = double(m3 / powl(variance, 1.5L));
            m.Kurtosis = double(m4 / (variance * variance) - 3);
        }
    }

    // Lower median: the first bin from the minimum at which the running
    // count reaches half of N (rounded down).
    const uint64_t half = n / 2;
    uint64_t running = 0;
    int32_t k = minimum;
    while (running < half && k < last) {
        running += c(k);
        if (running < half) ++k;
    }
    m.Median = k;
    return m;
}

}  // namespace

THistogramMoments histogramMoments(std::span<const uint32_t> counts) { return computeMoments(counts); }
THistogramMoments histogramMoments(std::span<const int32_t> counts) { return computeMoments(counts); }

void HistogramStatistics(const THistogramCounts& counts, int32_t& N, uint8_t& Minimum, uint8_t& Maximum,
                         uint8_t& Mode, uint8_t& Median, double& Mean, double& StandardDeviation, double& Skewness,
                         double& Kurtosis) {
    const THistogramMoments m = histogramMoments(std::span<const int32_t>(counts));
    // Only an adversarial histogram (counts near 2^32 in many bins) exceeds
    // the 32-bit field; it saturates instead of wrapping negative.
    N = int32_t(std::min<int64_t>(m.N, std::numeric_limits<int32_t>::max()));
    Minimum = uint8_t(m.Minimum);
    Maximum = uint8_t(m.Maximum);
    Mode = uint8_t(m.Mode);
    Median = uint8_t(m.Median);
    Mean = m.Mean;
    StandardDeviation = m.StandardDeviation;
    Skewness = m.Skewness;
    Kurtosis = m.Kurtosis;
}

ThistogramStatItem HistogramStatistics(const THistogramCounts& counts) {
    ThistogramStatItem s;
    HistogramStatistics(counts, s.N, s.Minimum, s.Maximum, s.Mode, s.Median, s.Mean, s.StandardDeviation,
                        s.Skewness, s.Kurtosis);
    return s;
}

}  // namespace engine
