#pragma once
// The engine's colour analysis. It reads the red, green, blue and grey
// histograms of a photo, derives white-balance tables that move each
// channel's mean to the grey mean, decides automatic exposure, contrast and
// equaliser values from the grey statistics, and turns manual plus
// automatic values into tables. updateColorCorrectionLUTs composes them all
// into the three final tables that the pipeline applies to the photo.
//
// Calling order for one analysis: CalculateColorCorrection,
// setAutomaticCorrection, then setContrastValue, setExposureValue and
// setEQvalues (they read the automatic values and flags), then
// updateColorCorrectionLUTs; the final tables are then ready.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/channelNoise.h"
#include "engine/histogramTools.h"
#include "engine/lutTools.h"
#include "platform/imagepack/Bitmap.h"
#include "platform/imagepack/Histogram.h"
#include "platform/imagepack/ImageView.h"

namespace engine {

class TEngineSettings;

// The grey weights that decide a photo's tone: those of the channels that
// carry the picture, scaled to a sum of 100; a channel that holds only
// noise weighs nothing (unless every channel does). The tone of a photo
// with an emptied channel is the tone of what is left of its picture.
imagepack::TGreyCoefficients toneWeights(imagepack::TGreyCoefficients weights, const TNoiseChannels& noise);

// Ten equaliser band values, band 1 first.
struct TeqDisplayValues {
    int32_t eq1 = 0, eq2 = 0, eq3 = 0, eq4 = 0, eq5 = 0, eq6 = 0, eq7 = 0, eq8 = 0, eq9 = 0, eq10 = 0;
};

class TColorCorrection {
public:
    static constexpr int bandCount = 10;

    // Switches the image pack's colour management on (the programs switch
    // it off again right after creating the engine), turns automatic white
    // balance and exposure on and builds the band curves and step tables.
    TColorCorrection();

    // Statistics, white-balance tables and automatic decisions of a photo,
    // whose channels of noise are judged from the photo itself.
    void CalculateColorCorrection(const imagepack::TBitmap& ToAnalyze);
    // The same for the view's current layer.
    void CalculateColorCorrection(const imagepack::TImageView& ToAnalyze) {
        CalculateColorCorrection(ToAnalyze.bitmap());
    }
    // The same from the photo's histograms, with the channels of noise as
    // the engine judged them; the grey counts are to be made with
    // toneWeights of that judgement.
    void CalculateColorCorrection(const imagepack::TChannelHistograms& histograms, const TNoiseChannels& noise);

    void setAutomaticCorrection(bool whitebalanceValue, bool exposureValue, bool dynamicValue);
    // Exposure tables: newValue (plus the automatic value when automatic
    // exposure is on) brightening or darkening steps, applied |v| + 1 times.
    void setExposureValue(int64_t newValue);
    // Contrast tables: newValue (plus the automatic contrast and shadow
    // values when automatic exposure is on) bends the shadows.
    void setContrastValue(int64_t newValue);
    // Equaliser tables from the ten band values, band 1 first; with
    // automatic white balance the automatic band values count twice.
    void setEQvalues(int64_t setvalue1, int64_t setvalue2, int64_t setvalue3, int64_t setvalue4,
                     int64_t setvalue5, int64_t setvalue6, int64_t setvalue7, int64_t setvalue8,
                     int64_t setvalue9, int64_t setvalue10);
    void setEQvalues(const std::array<int64_t, bandCount>& values);
    // Final tables: white balance, damped equaliser, exposure, contrast,
    // blended towards the identity by Intensity (percent) below 100. The
    // equaliser tables are damped in place, so a second call without
    // setEQvalues damps them again. A channel that holds only noise keeps
    // the identity (TNoiseChannels::forTone).
    void updateColorCorrectionLUTs(int64_t Intensity);

    // The automatic exposure decision, without and with the highlight
    // headroom value.
    int64_t calculateOrbitaneExposureValue();
    int64_t makeOrbitaneExposureValue();

    // Appends a readable listing of the four channels' statistics.
    void displayData(std::vector<std::string>& lines) const;

    // Number of the rule that decided the automatic exposure (diagnostic).
    int32_t automaticExposureCase = 0;
    TLUT8 colorCorrection_LUT_Red{}, colorCorrection_LUT_Green{}, colorCorrection_LUT_Blue{};
    // Mean of the channel means, rounded, of the channels that carry the
    // picture (TNoiseChannels::forTone); 0 for an empty photo.
    int32_t meanValue = 0;

    // Read access for the pipeline's neighbours and for checks.
    const ThistogramData& histograms() const { return balanceHistogramData; }
    const ThistogramStatItem& statsRed() const { return Stats_RED; }
    const ThistogramStatItem& statsGreen() const { return Stats_GREEN; }
    const ThistogramStatItem& statsBlue() const { return Stats_BLUE; }
    const ThistogramStatItem& statsWhite() const { return Stats_WHITE; }
    // Channel 0 red, 1 green, 2 blue.
    const TLUT8& balanceLUT(int channel) const {
        return pick(channel, balance_LUT_Red, balance_LUT_Green, balance_LUT_Blue);
    }
    const TLUT8& exposureLUT(int channel) const {
        return pick(channel, exposure_LUT_Red, exposure_LUT_Green, exposure_LUT_Blue);
    }
    const TLUT8& contrastLUT(int channel) const {
        return pick(channel, contrast_LUT_Red, contrast_LUT_Green, contrast_LUT_Blue);
    }
    const TLUT8& eqLUT(int channel) const {
        return pick(channel, eqCorrectionValues_r, eqCorrectionValues_g, eqCorrectionValues_b);
    }
    int64_t automaticExposureValue() const { return automaticExposure_Value; }
    int64_t automaticContrastValue() const { return automaticContrast_Value; }
    int32_t automaticShadowDynamicValue() const { return automatic_shadow_dynamic_value; }
    int32_t automaticHighlightDynamicValue() const { return automatic_hlight_dynamic_value; }
    // Automatic equaliser value of band 1..10.
    int32_t automaticWhiteBalanceEQ(int band) const { return automaticWhiteBalance_EQ[size_t(band - 1)]; }
    bool automaticWhiteBalanceOn() const { return useAutomaticWB; }
    bool automaticExposureOn() const { return useAutomaticExposure; }
    bool automaticDynamicOn() const { return useAutomaticDynamic; }
    // The channels of the analysed photo that hold only noise.
    const TNoiseChannels& channelsHoldingOnlyNoise() const { return noise_; }

    // Statistics put in directly, as if measured, with the channels of
    // noise as judged: the automatic decisions are a pure function of them.
    // Runs the white-balance and decision steps of CalculateColorCorrection.
    void analyseStatistics(const ThistogramStatItem& red, const ThistogramStatItem& green,
                           const ThistogramStatItem& blue, const ThistogramStatItem& white,
                           const TNoiseChannels& noise = {});

    // Channel tables of one equaliser band (1..10): raising or lowering.
    struct TBandCurves {
        TLUT8 red, green, blue;
    };
    const TBandCurves& raisingCurves(int band) const { return raising_[size_t(band - 1)]; }
    const TBandCurves& loweringCurves(int band) const { return lowering_[size_t(band - 1)]; }
    const TBandCurves& brighteningStep() const { return lightPlus_; }
    const TBandCurves& darkeningStep() const { return lightMinus_; }

private:
    void calculateStatistics(const imagepack::TChannelHistograms& h);
    int32_t pictureMean() const;
    void calculateBalanceTables();
    void calculateAutomaticDecisions();

    static const TLUT8& pick(int channel, const TLUT8& red, const TLUT8& green, const TLUT8& blue) {
        return channel == 0 ? red : channel == 1 ? green : blue;
    }

    bool useAutomaticWB = true;
    bool useAutomaticExposure = true;
    bool useAutomaticDynamic = false;  // stored, read by nothing

    ThistogramData balanceHistogramData;
    ThistogramStatItem Stats_RED, Stats_GREEN, Stats_BLUE, Stats_WHITE;
    TNoiseChannels noise_;

    TLUT8 balance_LUT_Red = identityLUT(), balance_LUT_Green = identityLUT(), balance_LUT_Blue = identityLUT();
    int32_t automatic_shadow_dynamic_value = 0;
    int32_t automatic_hlight_dynamic_value = 0;
    TLUT8 exposure_LUT_Red = identityLUT(), exposure_LUT_Green = identityLUT(), exposure_LUT_Blue = identityLUT();
    TLUT8 contrast_LUT_Red = identityLUT(), contrast_LUT_Green = identityLUT(), contrast_LUT_Blue = identityLUT();
    TLUT8 eqCorrectionValues_r = identityLUT(), eqCorrectionValues_g = identityLUT(),
          eqCorrectionValues_b = identityLUT();
    std::array<int32_t, bandCount> automaticWhiteBalance_EQ{};
    int64_t automaticExposure_Value = 0;
    int64_t automaticContrast_Value = 0;

    TBandCurves lightPlus_, lightMinus_;
    std::array<TBandCurves, bandCount> raising_, lowering_;
};

// The pipeline's tone and colour step on an analysed photo (the analysis
// must have run on this very bitmap): writes its additions back into the
// settings (exposure boost, automatic exposure's contrast and exposure),
// builds the contrast, exposure and equaliser tables, composes the final
// tables at colorCorrectionLevel x 0.28 percent and maps the bitmap
// through them. A second call on the same settings adds again: the caller
// refills the settings before each run.
void applyToneAndColorTables(TEngineSettings& settings, TColorCorrection& correction, imagepack::TBitmap& layer);

}  // namespace engine
