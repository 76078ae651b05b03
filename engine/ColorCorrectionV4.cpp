/*
 * Measures a photo's channel histograms and turns their statistics into per-channel 8-bit tables:
 * white-balance curves, shadow and highlight levels, and automatic exposure, contrast and
 * equaliser decisions. The analysis must run first, through CalculateColorCorrection or
 * analyseStatistics, because the setters read the automatic values it leaves. setExposureValue,
 * setContrastValue and setEQvalues then rebuild their own tables from those values and the flags
 * given to setAutomaticCorrection. updateColorCorrectionLUTs composes everything into the three
 * colorCorrection tables. applyToneAndColorTables runs that whole order from the engine settings
 * and applies the result to a layer. Channels found to hold only noise are left out of the
 * brightness, the shadows, the highlights and the final tables.
 */
#include "engine/ColorCorrectionV4.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/enginesettings.h"
#include "platform/imagepack/Histogram.h"
#include "platform/imagepack/PackSettings.h"
#include "platform/rtl/SysUtils.h"

namespace engine {

namespace {

struct TCurvePoint {
    int x, y;
};

struct TBandPoints {
    TCurvePoint red, green, blue;
};

// Control points of the equaliser band curves; (128, 128) is the identity.
constexpr TBandPoints raisingPoints[TColorCorrection::bandCount] = {
    {{128, 128}, {128, 126}, {30, 32}},   {{128, 128}, {128, 128}, {30, 32}},
    {{128, 128}, {128, 128}, {128, 130}}, {{128, 128}, {30, 32}, {128, 128}},
    {{128, 128}, {128, 130}, {128, 128}}, {{128, 130}, {128, 130}, {128, 126}},
    {{128, 130}, {128, 130}, {128, 126}}, {{30, 32}, {128, 128}, {128, 128}},
    {{128, 130}, {128, 128}, {128, 128}}, {{20, 22}, {128, 128}, {128, 128}},
};
// Used for negative band values, as raisingPoints is for positive ones. Each row gives the red,
// green and blue points of one band, and row 0 is band 1 of setEQvalues.
constexpr TBandPoints loweringPoints[TColorCorrection::bandCount] = {
    {{128, 128}, {118, 120}, {40, 38}},   {{128, 128}, {128, 128}, {40, 38}},
    {{128, 128}, {128, 128}, {138, 136}}, {{128, 128}, {60, 58}, {128, 128}},
    {{128, 128}, {128, 126}, {128, 128}}, {{138, 136}, {138, 136}, {118, 120}},
    {{138, 136}, {132, 130}, {118, 120}}, {{60, 58}, {128, 128}, {128, 128}},
    {{138, 136}, {128, 128}, {128, 128}}, {{60, 58}, {128, 128}, {128, 128}},
};

// Starts from the identity so that MakeCurveLUT only has to bend one table around the single
// point.
TLUT8 curve(TCurvePoint p) {
    TLUT8 table = identityLUT();
    MakeCurveLUT(p.x, p.y, table);
    return table;
}

TColorCorrection::TBandCurves curves(const TBandPoints& p) { return {curve(p.red), curve(p.green), curve(p.blue)}; }

// Overflow is only possible when both operands have the same sign, so b's sign decides which limit
// is returned; for example, max + 1 gives max.
int64_t addSaturated(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

// Works in unsigned arithmetic so that INT64_MIN, whose negation overflows int64, still yields
// 2^63.
uint64_t magnitude(int64_t v) { return v < 0 ? 0 - uint64_t(v) : uint64_t(v); }

// A step applied |v| + 1 times: one more than the value asks for, which is
// how every correction strength of the engine is calibrated.
uint64_t applications(int64_t v) { return magnitude(v) + 1; }

// R(a) < R(b); false when either is not a number, so a NaN statistic
// never turns into an integer.
bool roundedLess(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return false;
    // Both sides are rounded before the comparison, so 99.6 and 100.4 both become 100 and count as
    // not less.
    return rtl::roundHalfEven(a) < rtl::roundHalfEven(b);
}

// Any NaN gives the fallback instead of an undefined conversion.
int64_t roundedOr(double v, int64_t fallback) { return std::isnan(v) ? fallback : rtl::roundHalfEven(v); }

// Keeps results in the int32 fields of the settings: anything above INT32_MAX is stored as
// INT32_MAX.
int32_t saturatedInt32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

THistogramCounts toCounts(const imagepack::THistogram256& h) {
    THistogramCounts counts;
    for (size_t i = 0; i < 256; ++i) counts[i] = int32_t(h[i]);  // at most 2^30 pixels
    return counts;
}

}  // namespace

// Zeroes the weights of noise channels and rescales the rest to sum to 100. When no channel is
// noise, the weights come back unchanged. Example: weights 30, 59, 11 with blue as noise give kept
// 30, 59, 0 and a sum of 89; red becomes round(3000 / 89) = 34 and green takes 100 - 34 = 66.
imagepack::TGreyCoefficients toneWeights(imagepack::TGreyCoefficients weights, const TNoiseChannels& noise) {
    const TNoiseChannels tone = noise.forTone();
    if (!tone.any()) return weights;
    int32_t kept[3] = {tone.only[0] ? 0 : weights.red, tone.only[1] ? 0 : weights.green,
                       tone.only[2] ? 0 : weights.blue};
    const int32_t sum = kept[0] + kept[1] + kept[2];
    // Weights of 0 for every channel that carries the picture: they share
    // the grey alike.
    if (sum <= 0) {
        // Example: red is noise and green and blue both weigh 0, so pictureChannels is 2 and the
        // result is 0, 50, 50.
        const int32_t pictureChannels = int32_t(!tone.only[0]) + int32_t(!tone.only[1]) + int32_t(!tone.only[2]);
        for (int c = 0; c < 3; ++c) kept[c] = tone.only[size_t(c)] ? 0 : 100 / pictureChannels;
        return {kept[0], kept[1], kept[2]};
    }
    // Scaled to a sum of 100 (rounded half to even), the last kept channel
    // taking the remainder.
    int32_t scaled[3] = {0, 0, 0}, given = 0, last = -1;
    for (int c = 0; c < 3; ++c)
        if (kept[c] > 0) last = c;
    for (int c = 0; c < 3; ++c) {
        if (kept[c] == 0 || c == last) continue;
        scaled[c] = int32_t(rtl::roundHalfEven(int64_t(kept[c]) * 100, int64_t(sum)));
        given += scaled[c];
    }
    // The remainder goes to the last channel, so the sum is exactly 100 whatever the rounding did
    // to the others.
    scaled[last] = 100 - given;
    return {scaled[0], scaled[1], scaled[2]};
}

// Turns on the image pack's colour management, then builds every band curve and both exposure
// steps once, so the setters only copy and repeat them.
TColorCorrection::TColorCorrection() {
    imagepack::setColorManagement(true);
    for (int band = 0; band < bandCount; ++band) raising_[size_t(band)] = curves(raisingPoints[band]);
    for (int band = 0; band < bandCount; ++band) lowering_[size_t(band)] = curves(loweringPoints[band]);
    const TLUT8 plus = curve({128, 130}), minus = curve({133, 128});
    lightPlus_ = {plus, plus, plus};
    lightMinus_ = {minus, minus, minus};
}

// Noise is detected first, so that the grey histogram is weighted without the channels that hold
// only noise.
void TColorCorrection::CalculateColorCorrection(const imagepack::TBitmap& ToAnalyze) {
    const TNoiseChannels noise = noiseChannels(ToAnalyze);
    CalculateColorCorrection(
        imagepack::channelHistograms(ToAnalyze, toneWeights(imagepack::greyCoefficients(), noise)), noise);
}

// The order is required: the balance tables read the means from the statistics, and the decisions
// read the balance tables to judge whether the middle grey is neutral.
void TColorCorrection::CalculateColorCorrection(const imagepack::TChannelHistograms& histograms,
                                                const TNoiseChannels& noise) {
    noise_ = noise;
    calculateStatistics(histograms);
    calculateBalanceTables();
    calculateAutomaticDecisions();
}

// The same path as the histogram version, from statistics already computed; balanceHistogramData
// is left as it was.
void TColorCorrection::analyseStatistics(const ThistogramStatItem& red, const ThistogramStatItem& green,
                                         const ThistogramStatItem& blue, const ThistogramStatItem& white,
                                         const TNoiseChannels& noise) {
    Stats_RED = red;
    Stats_GREEN = green;
    Stats_BLUE = blue;
    Stats_WHITE = white;
    noise_ = noise;
    meanValue = pictureMean();
    calculateBalanceTables();
    calculateAutomaticDecisions();
}

void TColorCorrection::calculateStatistics(const imagepack::TChannelHistograms& h) {
    balanceHistogramData.redData = toCounts(h.red);
    balanceHistogramData.greenData = toCounts(h.green);
    balanceHistogramData.blueData = toCounts(h.blue);
    balanceHistogramData.whiteData = toCounts(h.grey);
    Stats_RED = HistogramStatistics(balanceHistogramData.redData);
    Stats_GREEN = HistogramStatistics(balanceHistogramData.greenData);
    Stats_BLUE = HistogramStatistics(balanceHistogramData.blueData);
    Stats_WHITE = HistogramStatistics(balanceHistogramData.whiteData);
    meanValue = pictureMean();
}

int32_t TColorCorrection::pictureMean() const {
    // The brightness of the picture: a channel that holds only noise is
    // not part of it (counted, an emptied blue would have the luminosity
    // step lift red and green by a third).
    const TNoiseChannels tone = noise_.forTone();
    const double means[3] = {Stats_RED.Mean, Stats_GREEN.Mean, Stats_BLUE.Mean};
    double sum = 0.0;
    int counted = 0;
    for (int c = 0; c < 3; ++c)
        if (!tone.only[size_t(c)]) {
            sum += means[c];
            ++counted;
        }
    // An empty photo has no means: its mean value is 0.
    return int32_t(roundedOr(sum / counted, 0));
}

// Each channel's curve moves its rounded mean onto the rounded grey mean; for example, a red mean
// of 140.4 and a grey mean of 128 give MakeCurveLUT(140, 128). The per-channel noise flags decide
// identity here, while the forTone flags are used below.
void TColorCorrection::calculateBalanceTables() {
    const double grey = Stats_WHITE.Mean;
    auto balance = [grey](double channelMean, bool onlyNoise, TLUT8& table) {
        if (std::isnan(grey) || onlyNoise)
            table = identityLUT();
        else
            MakeCurveLUT(rtl::roundHalfEven(channelMean), rtl::roundHalfEven(grey), table);
    };
    balance(Stats_RED.Mean, noise_.only[0], balance_LUT_Red);
    balance(Stats_GREEN.Mean, noise_.only[1], balance_LUT_Green);
    balance(Stats_BLUE.Mean, noise_.only[2], balance_LUT_Blue);

    // The darkest level the photo's channels share. A clipped channel's
    // lowest level tells nothing of the shadows: taken, it would pull the
    // other channels' shadows to black.
    const TNoiseChannels tone = noise_.forTone();
    const int minimums[3] = {Stats_RED.Minimum, Stats_GREEN.Minimum, Stats_BLUE.Minimum};
    // The highest minimum among the picture channels; minimums of 5, 12 and 3 give 12. When every
    // channel is noise it stays 0.
    automatic_shadow_dynamic_value = 0;
    for (int c = 0; c < 3; ++c)
        if (!tone.only[size_t(c)]) automatic_shadow_dynamic_value = std::max(automatic_shadow_dynamic_value, minimums[c]);

    automatic_hlight_dynamic_value = 0;
    if (Stats_WHITE.Maximum < 255) {
        // A channel of noise has no highlight to keep: it never leads.
        const int r = tone.only[0] ? -1 : Stats_RED.Maximum, g = tone.only[1] ? -1 : Stats_GREEN.Maximum,
                  b = tone.only[2] ? -1 : Stats_BLUE.Maximum;
        // A channel leads only when its maximum is strictly above both others; on a tie the grey
        // maximum is kept. Example: red 240, green 230 and blue as noise give m = 240, so round(15
        // / 2.7) + 10 = 6 + 10 = 16.
        int m = Stats_WHITE.Maximum;
        if (r > g && r > b) m = r;
        if (g > r && g > b) m = g;
        if (b > r && b > g) m = b;
        automatic_hlight_dynamic_value = int32_t(rtl::roundHalfEven((255 - m) / 2.7) + 10);
    }
}

// The cases are tried in order and the first match returns, leaving its number in
// automaticExposureCase; sd2 is twice the grey standard deviation. Example: a mean of 140 and a
// median of 135 that miss case 1 return -2 as case 2.
int64_t TColorCorrection::calculateOrbitaneExposureValue() {
    automaticExposureCase = 0;
    const ThistogramStatItem& w = Stats_WHITE;
    const double sd2 = 2 * w.StandardDeviation;
    const double median = w.Median, mean = w.Mean, skew = w.Skewness, kurt = w.Kurtosis;

    if (sd2 > 128 && kurt > 0.5 && median > 50) {
        automaticExposureCase = 1;
        return -2;
    }
    if (mean > 128 && median > 128) {
        automaticExposureCase = 2;
        return -2;
    }
    if (mean > 100 && sd2 > median && skew < 0) {
        automaticExposureCase = 3;
        return 0;
    }
    if (median < 50 && kurt > 1 && skew > 1) {
        automaticExposureCase = 4;
        return 40;
    }
    if (median > 128) {
        automaticExposureCase = 5;
        return 30;
    }
    if (mean > 100 && median > 100 && kurt > 0) {
        automaticExposureCase = (kurt > -0.1 && kurt < 0.1 && skew > 0) ? 6 : 7;
        return 10;
    }
    if (median < 20) {
        automaticExposureCase = 8;
        return 10;
    }
    // Narrow histograms return 10 with the case left at 0.
    if (sd2 <= 100) return 10;

    // Wide histograms (and a deviation that is not a number).
    automaticExposureCase = 9;
    if (sd2 > 128) automaticExposureCase = 10;
    if (skew > 0) automaticExposureCase = 11;
    // The checks below do not stop: each later match overwrites the result, so a median under 50
    // always ends at 30.
    int64_t result = 10;
    if (skew < 0.5 && kurt < 0 && kurt > -0.5) result = 25;
    if (roundedLess(mean, median) && skew > 0) result = 20;
    if (Stats_BLUE.Mean > 100 && median < 80) result = 35;
    if (roundedLess(median, mean) && skew > 0 && kurt < -0.9 && mean < 110 && skew > 0.2) result = 30;
    if (median < 50) result = 30;
    return result;
}

// The highlight level adds to the base exposure, so a photo without clipped whites gets a brighter
// automatic exposure.
int64_t TColorCorrection::makeOrbitaneExposureValue() {
    return calculateOrbitaneExposureValue() + automatic_hlight_dynamic_value;
}

// The automatic contrast is 15 after a positive automatic exposure and 10 otherwise. setBands
// takes bands 1 to 10 and stores them at indices 0 to 9.
void TColorCorrection::calculateAutomaticDecisions() {
    automaticExposure_Value = makeOrbitaneExposureValue();
    automaticContrast_Value = automaticExposure_Value > 0 ? 15 : 10;
    automaticWhiteBalance_EQ.fill(0);
    auto setBands = [this](std::initializer_list<int> bands, int32_t value) {
        for (int band : bands) automaticWhiteBalance_EQ[size_t(band - 1)] = value;
    };

    const ThistogramStatItem &r = Stats_RED, &g = Stats_GREEN, &b = Stats_BLUE, &w = Stats_WHITE;

    // Green cast.
    if (w.Mean > 100 && g.Mean > w.Mean && g.Mean > r.Mean && g.Mean > b.Mean && g.Kurtosis < 0 &&
        roundedLess(b.Mean, r.Mean) && g.Skewness > 0)
        setBands({4, 5, 6}, 1);

    // Red cast.
    if (w.Mean > 100 && r.Mean > w.Mean && r.Mean > g.Mean && r.Mean > b.Mean && w.Kurtosis < 0 &&
        r.Skewness < 0 &&
        (r.StandardDeviation < g.StandardDeviation ||
         (g.StandardDeviation > w.StandardDeviation && w.StandardDeviation < r.StandardDeviation))) {
        // A red cast lowers bands 4 to 6 and raises bands 9 and 10; the second condition below
        // sets bands 9 and 10 back to 0.
        setBands({4, 5, 6}, -2);
        setBands({9, 10}, 2);
        if (g.StandardDeviation > w.StandardDeviation && w.StandardDeviation < r.StandardDeviation &&
            r.Kurtosis < 0)
            setBands({9, 10}, 0);
    }

    // Blue deficit, unless the white balance leaves the middle grey alone.
    const bool balanceNeutral =
        balance_LUT_Red[128] == 128 && balance_LUT_Green[128] == 128 && balance_LUT_Blue[128] == 128;
    // The deficit sets the strength of bands 7 and 8; for example, a grey mean of 120.0 and a blue
    // mean of 92.0 give 28, which is above 25, so the bands get 3.
    if (!balanceNeutral && w.Mean > b.Mean && w.Mean < r.Mean) {
        setBands({7, 8}, 1);
        const int64_t deficit = rtl::roundHalfEven(w.Mean - b.Mean);
        if (deficit > 10) setBands({7, 8}, 2);
        if (deficit > 25) setBands({7, 8}, 3);
        if (deficit > 35) setBands({7, 8}, 4);
    }
}

// These flags are read by the setters, so they must be set before those are called.
void TColorCorrection::setAutomaticCorrection(bool whitebalanceValue, bool exposureValue, bool dynamicValue) {
    useAutomaticWB = whitebalanceValue;
    useAutomaticExposure = exposureValue;
    useAutomaticDynamic = dynamicValue;
}

void TColorCorrection::setExposureValue(int64_t newValue) {
    // With automatic exposure, the automatic value is added with saturation. When the total v is
    // 0, the method returns right after the reset; otherwise lightPlus_ or lightMinus_ is applied
    // |v| + 1 times, so v = 2 applies the step three times.
    const int64_t v = useAutomaticExposure ? addSaturated(newValue, automaticExposure_Value) : newValue;
    ResetLUTs(exposure_LUT_Red, exposure_LUT_Green, exposure_LUT_Blue);
    if (v == 0) return;
    TLUT8 red = identityLUT(), green = identityLUT(), blue = identityLUT();
    const TBandCurves& step = v > 0 ? lightPlus_ : lightMinus_;
    applyRepeatedly(red, step.red, applications(v));
    applyRepeatedly(green, step.green, applications(v));
    applyRepeatedly(blue, step.blue, applications(v));
    ComposeLUTs(exposure_LUT_Red, exposure_LUT_Green, exposure_LUT_Blue, red, green, blue);
}

void TColorCorrection::setContrastValue(int64_t newValue) {
    int64_t v = newValue;
    if (useAutomaticExposure)
        v = addSaturated(addSaturated(v, automaticContrast_Value), automatic_shadow_dynamic_value);
    ResetLUTs(contrast_LUT_Red, contrast_LUT_Green, contrast_LUT_Blue);
    if (v == 0) return;
    // Positive values pull the shadows below v to black; negative ones lift
    // black to 5 |v|.
    TLUT8 table = identityLUT();
    if (v > 0) {
        MakeCurveLUT(v, 0, table);
    } else {
        // Capping the lift at 2^50 keeps 5 x lift within int64. Example: v = -4 gives
        // MakeCurveLUT(0, 20).
        const uint64_t lift = std::min<uint64_t>(magnitude(v), uint64_t(1) << 50);
        MakeCurveLUT(0, int64_t(5 * lift), table);
    }
    // All three channels get the same curve, so contrast does not change the colour balance.
    contrast_LUT_Red = contrast_LUT_Green = contrast_LUT_Blue = table;
}

void TColorCorrection::setEQvalues(int64_t setvalue1, int64_t setvalue2, int64_t setvalue3, int64_t setvalue4,
                                   int64_t setvalue5, int64_t setvalue6, int64_t setvalue7, int64_t setvalue8,
                                   int64_t setvalue9, int64_t setvalue10) {
    setEQvalues({setvalue1, setvalue2, setvalue3, setvalue4, setvalue5, setvalue6, setvalue7, setvalue8, setvalue9,
                 setvalue10});
}

void TColorCorrection::setEQvalues(const std::array<int64_t, bandCount>& values) {
    ResetLUTs(eqCorrectionValues_r, eqCorrectionValues_g, eqCorrectionValues_b);
    TLUT8 red = identityLUT(), green = identityLUT(), blue = identityLUT();
    for (int band = 0; band < bandCount; ++band) {
        int64_t v = values[size_t(band)];
        // The automatic band values count twice.
        if (useAutomaticWB) v = addSaturated(v, 2 * int64_t(automaticWhiteBalance_EQ[size_t(band)]));
        if (v == 0) continue;
        // Every non-zero band is applied in band order onto one running table per channel.
        const TBandCurves& c = v > 0 ? raising_[size_t(band)] : lowering_[size_t(band)];
        applyRepeatedly(red, c.red, applications(v));
        applyRepeatedly(green, c.green, applications(v));
        applyRepeatedly(blue, c.blue, applications(v));
    }
    ComposeLUTs(eqCorrectionValues_r, eqCorrectionValues_g, eqCorrectionValues_b, red, green, blue);
}

void TColorCorrection::updateColorCorrectionLUTs(int64_t Intensity) {
    TLUT8 &fr = colorCorrection_LUT_Red, &fg = colorCorrection_LUT_Green, &fb = colorCorrection_LUT_Blue;
    ResetLUTs(fr, fg, fb);
    // The composition order is fixed: white balance, equaliser, exposure, then contrast.
    if (useAutomaticWB) ComposeLUTs(fr, fg, fb, balance_LUT_Red, balance_LUT_Green, balance_LUT_Blue);
    // The equaliser acts at half strength; the tables keep the damping.
    blendTowardsIdentity(eqCorrectionValues_r, 50);
    blendTowardsIdentity(eqCorrectionValues_g, 50);
    blendTowardsIdentity(eqCorrectionValues_b, 50);
    ComposeLUTs(fr, fg, fb, eqCorrectionValues_r, eqCorrectionValues_g, eqCorrectionValues_b);
    ComposeLUTs(fr, fg, fb, exposure_LUT_Red, exposure_LUT_Green, exposure_LUT_Blue);
    ComposeLUTs(fr, fg, fb, contrast_LUT_Red, contrast_LUT_Green, contrast_LUT_Blue);
    // An Intensity of 100 or more keeps the composed tables at full strength.
    if (Intensity < 100) {
        blendTowardsIdentity(fr, Intensity);
        blendTowardsIdentity(fg, Intensity);
        blendTowardsIdentity(fb, Intensity);
    }
    // Exposure and contrast curves are steep in the deep shadows: on an
    // empty channel they would lift the levels that JPEG ringing left at 3
    // or 4 far above those it left at 0.
    const TNoiseChannels tone = noise_.forTone();
    if (tone.only[0]) fr = identityLUT();
    if (tone.only[1]) fg = identityLUT();
    if (tone.only[2]) fb = identityLUT();
}

// Appends nine lines for each of the four channels, ending each group with an empty line.
void TColorCorrection::displayData(std::vector<std::string>& lines) const {
    auto channel = [&lines](const char* name, const ThistogramStatItem& s) {
        lines.push_back(name);
        lines.push_back("Minimum: " + rtl::IntToStr(s.Minimum));
        lines.push_back("Maximum: " + rtl::IntToStr(s.Maximum));
        lines.push_back("Mode: " + rtl::IntToStr(s.Mode));
        lines.push_back("Median:  " + rtl::IntToStr(s.Median));
        lines.push_back("Mean :  " + rtl::FloatToStr(s.Mean));
        lines.push_back("StandardDeviation: " + rtl::FloatToStr(s.StandardDeviation));
        lines.push_back("Skewness: " + rtl::FloatToStr(s.Skewness));
        lines.push_back("Kurtosis: " + rtl::FloatToStr(s.Kurtosis));
        lines.push_back("");
    };
    channel("RED", Stats_RED);
    channel("GREEN", Stats_GREEN);
    channel("BLUE", Stats_BLUE);
    channel("WHITE", Stats_WHITE);
}

// Changes the settings it is given. With automaticExposure on and DynamicCorrection_darkshadow
// off, an exposure of 0 and a contrast of 0 become 30 and 60; the correction then gets contrast 80
// and exposure 30, or 35 without dynamic correction. exposure_boost adds 50 to the exposure and
// lowers colorCorrectionLevel by 20, down to no less than 0.
void applyToneAndColorTables(TEngineSettings& settings, TColorCorrection& correction, imagepack::TBitmap& layer) {
    int64_t exposure = settings.exposure;
    int64_t contrast = settings.contrast;
    if (settings.exposure_boost) {
        exposure += 50;
        settings.colorCorrectionLevel = saturatedInt32(std::max<int64_t>(int64_t(settings.colorCorrectionLevel) - 20, 0));
    }
    // The flags are set before the setters below, which read them.
    correction.setAutomaticCorrection(settings.automaticWhiteBalance, settings.automaticExposure,
                                      settings.doDynamicCorrection);
    if (settings.automaticExposure) {
        contrast += 30;
        if (!settings.DynamicCorrection_darkshadow) {
            contrast += 30;
            exposure += 30;
        }
    }
    // The additions stay in the settings: a later reader sees the values
    // this run used.
    settings.exposure = saturatedInt32(exposure);
    settings.contrast = saturatedInt32(contrast);
    if (settings.automaticExposure) {
        correction.setContrastValue(contrast + 20);
        correction.setExposureValue(settings.doDynamicCorrection ? exposure : exposure + 5);
    } else {
        correction.setContrastValue(contrast);
        correction.setExposureValue(exposure);
    }
    correction.setEQvalues(settings.eq1, settings.eq2, settings.eq3, settings.eq4, settings.eq5, settings.eq6,
                           settings.eq7, settings.eq8, settings.eq9, settings.eq10);
    // colorCorrectionLevel x 0.28, rounded: 100 gives 28, 50 gives 14.
    correction.updateColorCorrectionLUTs(rtl::roundHalfEven(int64_t(settings.colorCorrectionLevel) * 28, int64_t(100)));
    // The layer is changed in place. The correction must already hold an analysis, or the
    // automatic values it uses are whatever it had before.
    ApplyLUTs(layer, correction.colorCorrection_LUT_Red, correction.colorCorrection_LUT_Green,
              correction.colorCorrection_LUT_Blue);
}

}  // namespace engine
