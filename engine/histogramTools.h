#pragma once
// Statistics of a histogram: extent, mode, lower median, mean and the
// sample standard deviation, skewness and excess kurtosis. The engine's
// colour analysis uses the 256-bin form with byte order statistics; the
// main program's histogram window shares the same computation through
// histogramMoments (whole-number order statistics, also for 360 hue bins).
#include <array>
#include <cstdint>
#include <span>

namespace engine {

// One channel's statistics as the colour analysis keeps them.
struct ThistogramStatItem {
    int32_t N = 0;  // counted pixels
    uint8_t Minimum = 0, Maximum = 0, Mode = 0, Median = 0;  // bin indexes
    double Mean = 0, StandardDeviation = 0, Skewness = 0, Kurtosis = 0;
};

using THistogramCounts = std::array<int32_t, 256>;

// The four histograms of one image. The order is red, blue, green, grey.
struct ThistogramData {
    THistogramCounts redData{}, blueData{}, greenData{}, whiteData{};
};

// The statistics of any number of bins, order statistics as bin numbers.
struct THistogramMoments {
    int64_t N = 0;
    int32_t Minimum = 0, Maximum = 0, Mode = 0, Median = 0;
    double Mean = 0, StandardDeviation = 0, Skewness = 0, Kurtosis = 0;
};

// Counts are read as unsigned 32-bit numbers. An empty histogram gives
// Minimum = Mode = Median = last bin, Maximum = 0, Mean and
// StandardDeviation NaN; fewer than two pixels give a NaN deviation and
// zero skewness and kurtosis; a single occupied bin (two or more pixels)
// gives deviation 0, NaN skewness and kurtosis 0.
THistogramMoments histogramMoments(std::span<const uint32_t> counts);
THistogramMoments histogramMoments(std::span<const int32_t> counts);

// The colour analysis' form: fills the fields of one ThistogramStatItem.
void HistogramStatistics(const THistogramCounts& counts, int32_t& N, uint8_t& Minimum, uint8_t& Maximum,
                         uint8_t& Mode, uint8_t& Median, double& Mean, double& StandardDeviation, double& Skewness,
                         double& Kurtosis);
ThistogramStatItem HistogramStatistics(const THistogramCounts& counts);

}  // namespace engine
