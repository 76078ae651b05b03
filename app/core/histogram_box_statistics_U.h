#pragma once
// One channel's histogram counts and their statistics, as the histogram
// window shows them: 256 bins for grey level, red, green and blue, 360 for
// the hue in whole degrees. The computation is the engine's
// (engine::histogramMoments), with whole-number order statistics.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/imagepack/Bitmap.h"
#include "platform/imagepack/Histogram.h"

namespace glimora {

// The channel numbers the main window keeps in histogramChannel.
enum class ThistogramChannel { Grey = 1, Red = 2, Green = 3, Blue = 4, Hue = 5 };

class Thistogram_box_statistics {
public:
    std::array<uint32_t, 256> data_array_256{};
    std::array<uint32_t, 360> data_array_360{};
    int N = 0;
    int Minimum = 0;
    int Maximum = 0;
    int Mode = 0;
    int Median = 0;
    double Mean = 0;
    double StandardDeviation = 0;
    double Skewness = 0;
    double Kurtosis = 0;

    void makeDataArray256_gray(const imagepack::TChannelHistograms& histogram) { data_array_256 = histogram.grey; }
    void makeDataArray256_red(const imagepack::TChannelHistograms& histogram) { data_array_256 = histogram.red; }
    void makeDataArray256_green(const imagepack::TChannelHistograms& histogram) { data_array_256 = histogram.green; }
    void makeDataArray256_blue(const imagepack::TChannelHistograms& histogram) { data_array_256 = histogram.blue; }
    void makeDataArray360(const imagepack::THistogram360& histogram) { data_array_360 = histogram; }

    void GetStatistics256() { getStatistics(std::span<const uint32_t>(data_array_256)); }
    void GetStatistics360() { getStatistics(std::span<const uint32_t>(data_array_360)); }

private:
    void getStatistics(std::span<const uint32_t> counts);
};

// A channel's counts taken from a bitmap and their statistics: what a
// histogram worker hands to the window.
struct ThistogramResult {
    ThistogramChannel channel = ThistogramChannel::Grey;
    Thistogram_box_statistics statistics;
    // The counts of the channel: 256 bins, or 360 for the hue.
    std::span<const uint32_t> counts() const;
};

ThistogramResult channelStatistics(const imagepack::TBitmap& bitmap, ThistogramChannel channel);

// A statistic as the window shows it: rounded to three decimals (half to
// even) and then in the shortest general form, "NAN" for not-a-number:
// 127.5 shows as "127.5", 0.1234 as "0.123".
std::string statisticText(double value);

}  // namespace glimora
