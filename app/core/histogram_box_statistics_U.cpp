/*
 * Turns one channel of a bitmap into its statistics and shows them as text. channelStatistics
 * copies the channel's counts into the 256-bin array, or the 360-bin array for hue.
 * GetStatistics256 or GetStatistics360 then passes that array to getStatistics, which copies the
 * engine's moments into the fields. counts() later reads back whichever array the channel filled.
 */
#include "app/core/histogram_box_statistics_U.h"

#include <cmath>
#include <limits>

#include "engine/histogramTools.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

void Thistogram_box_statistics::getStatistics(std::span<const uint32_t> counts) {
    const engine::THistogramMoments m = engine::histogramMoments(counts);
    // Only counts near 2^32 in many bins exceed the field; it saturates.
    N = int(std::min<int64_t>(m.N, std::numeric_limits<int>::max()));
    Minimum = m.Minimum;
    Maximum = m.Maximum;
    Mode = m.Mode;
    Median = m.Median;
    Mean = m.Mean;
    StandardDeviation = m.StandardDeviation;
    Skewness = m.Skewness;
    Kurtosis = m.Kurtosis;
}

std::span<const uint32_t> ThistogramResult::counts() const {
    // This matches channelStatistics: only hue fills the 360 array.
    if (channel == ThistogramChannel::Hue) return statistics.data_array_360;
    return statistics.data_array_256;
}

ThistogramResult channelStatistics(const imagepack::TBitmap& bitmap, ThistogramChannel channel) {
    ThistogramResult result;
    result.channel = channel;
    Thistogram_box_statistics& s = result.statistics;
    if (channel == ThistogramChannel::Hue) {
        s.makeDataArray360(imagepack::hueHistogram(bitmap));
        s.GetStatistics360();
        return result;
    }
    const imagepack::TChannelHistograms histograms = imagepack::channelHistograms(bitmap);
    switch (channel) {
        case ThistogramChannel::Red: s.makeDataArray256_red(histograms); break;
        case ThistogramChannel::Green: s.makeDataArray256_green(histograms); break;
        case ThistogramChannel::Blue: s.makeDataArray256_blue(histograms); break;
        // Grey, and any value not listed above, takes the grey counts.
        default: s.makeDataArray256_gray(histograms); break;
    }
    s.GetStatistics256();
    return result;
}

std::string statisticText(double value) {
    if (std::isnan(value)) return "NAN";
    // Worked: 0.1234 becomes 123.4 thousandths, which rounds to 123 and shows as 0.123.
    const double thousandths = value * 1000;
    // Far beyond any histogram's moments; shown unrounded rather than
    // overflowing the rounding.
    if (!std::isfinite(thousandths) || std::fabs(thousandths) > 1e15) return rtl::FloatToStr(value);
    return rtl::FloatToStr(double(rtl::roundHalfEven(thousandths)) / 1000);
}

}  // namespace glimora
