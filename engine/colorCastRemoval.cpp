#include "engine/colorCastRemoval.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>

#include "engine/ColorCorrectionV4.h"
#include "engine/analysisSample.h"
#include "engine/histogramTools.h"
#include "helpers/CommandLine.h"
#include "helpers/HelperFunctions.h"
#include "helpers/WinExecAndWaitU.h"
#include "platform/imagepack/ChannelLuts.h"
#include "platform/imagepack/Histogram.h"
#include "platform/imagepack/IOParams.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/imagepack/Resample.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StopRequest.h"
#include "platform/rtl/SysUtils.h"

namespace engine {

long double usableCoefficient(long double k) {
    return (std::isfinite(k) && k > 0.0L) ? k : 1.0L;
}

TWhiteBalanceCoefficients readWhiteBalanceCoefficients(const std::string& iniPath) {
    const rtl::TIniFile ini(iniPath);
    auto read = [&](const char* key) {
        return usableCoefficient(rtl::StrToFloatExtended(ini.ReadString("coeff", key, "1")));
    };
    TWhiteBalanceCoefficients k;
    k.red = read("redratio_value");
    k.green = read("greenratio_value");
    k.blue = read("blueratio_value");
    return k;
}

TWhiteBalanceMeasurement::TTemporaryFiles::~TTemporaryFiles() {
    std::error_code ignored;
    if (!bmp.empty()) std::filesystem::remove(bmp, ignored);
    if (!ini.empty()) std::filesystem::remove(ini, ignored);
}

namespace {

// The copy the tool measures.
imagepack::TBitmap whiteBalanceSample(const imagepack::TBitmap& photo, const TNoiseChannels& noise) {
    imagepack::TBitmap sample;
    if (photo.empty()) return sample;
    const TSampleSize size = analysisSampleSize(photo.width(), photo.height(), WhiteBalanceSampleWidth);
    imagepack::resampleTo(photo, sample, size.width, size.height, imagepack::rfNone);
    // The tool measures colour only; an alpha plane would change the BMP.
    sample.removeAlpha();
    const TNoiseChannels filled = noise.forTone();
    if (!filled.any()) return sample;
    const int pictureChannels = int(!filled.only[0]) + int(!filled.only[1]) + int(!filled.only[2]);
    for (int64_t y = 0; y < sample.height(); ++y) {
        uint8_t* p = sample.scanline(y);
        for (int64_t x = 0; x < sample.width(); ++x, p += 3) {
            int sum = 0;
            for (int c = 0; c < 3; ++c)
                if (!filled.only[size_t(c)]) sum += p[c];
            const uint8_t mean = uint8_t(rtl::roundHalfEven(int64_t(sum), int64_t(pictureChannels)));
            for (int c = 0; c < 3; ++c)
                if (filled.only[size_t(c)]) p[c] = mean;
        }
    }
    return sample;
}

}  // namespace

TWhiteBalanceMeasurement::TWhiteBalanceMeasurement(const imagepack::TBitmap& photo, const TNoiseChannels& noise,
                                                   const std::string& huelevellerPath)
    : sample_(whiteBalanceSample(photo, noise)) {
    if (photo.empty()) return;
    const imagepack::TBitmap& sample = sample_;

    files_.bmp = helpers::GetUniqueTempFileNameExt(".bmp");
    files_.ini = helpers::GetUniqueTempFileNameExt(".ini");

    imagepack::TIOParams params;
    imagepack::saveImageFile(files_.bmp, sample, params, imagepack::ioBMP);

    helpers::TCommandLine command;
    command.arg(huelevellerPath).arg(files_.bmp).arg(files_.ini);
    // Whether it ran is judged by the file it leaves: none reads as 1, 1, 1.
    tool_ = std::jthread([command] {
        try {
            helpers::WinExecAndWait(command);
        } catch (const std::exception&) {
            // Nothing may leave the thread; the missing file tells, and a
            // stop shows in result().
        }
    });
    started_ = true;
}

TWhiteBalanceCoefficients TWhiteBalanceMeasurement::result() {
    if (!started_) return {};
    if (tool_.joinable()) tool_.join();
    // A stop ends the tool early, which would read as "no cast": the
    // stopped run goes no further.
    rtl::CheckStopRequest();
    return readWhiteBalanceCoefficients(files_.ini);
}

bool TWhiteBalanceMeasurement::measuresTheSameAs(const imagepack::TBitmap& photo, const TNoiseChannels& noise) const {
    return whiteBalanceSample(photo, noise) == sample_;
}

TWhiteBalanceCoefficients measureWhiteBalanceCoefficients(const imagepack::TBitmap& photo, const TNoiseChannels& noise,
                                                          const std::string& huelevellerPath) {
    return TWhiteBalanceMeasurement(photo, noise, huelevellerPath).result();
}

TColorCastTable colorCastTable(long double k, int32_t Intensity) {
    k = usableCoefficient(k);
    TColorCastTable table{};
    for (int c = 0; c < 256; ++c) {
        const long double value = c;
        long double v;
        if (Intensity == 100)
            v = value * k;
        else
            v = value + ((value * k - value) / 100.0L) * static_cast<long double>(Intensity);
        // Clamp before rounding: a hand-written level far outside 0..100
        // must neither wrap a byte nor overflow the rounding.
        v = std::clamp(v, 0.0L, 255.0L);
        table[std::size_t(c)] = uint8_t(rtl::roundHalfEven(v));
    }
    return table;
}

void removeColorCast(imagepack::TBitmap& bitmap, const TWhiteBalanceCoefficients& k, int32_t Intensity) {
    if (bitmap.empty()) return;
    imagepack::applyChannelLuts(bitmap, colorCastTable(k.red, Intensity), colorCastTable(k.green, Intensity),
                                colorCastTable(k.blue, Intensity));
}

namespace {

// Percent of the bitmap's pixels whose grey level lies in start..stop.
double areaShare(const imagepack::TBitmap& bitmap, int32_t start, int32_t stop) {
    const imagepack::THistogram256 grey = imagepack::greyHistogram(bitmap);
    uint64_t total = 0, area = 0;
    for (int i = 0; i < 256; ++i) {
        total += grey[std::size_t(i)];
        if (i >= start && i <= stop) area += grey[std::size_t(i)];
    }
    if (total == 0) return 0.0;
    return double(area) / double(total) * 100.0;
}

}  // namespace

double highlightShareRatio(const imagepack::TBitmap& original, const imagepack::TBitmap& corrected,
                           const THighlightGuard& guard) {
    // Levels outside 0..255 hold no pixel: an area beyond them counts
    // nothing (pulling its bounds in would count level 0 or 255 instead).
    double share0 = areaShare(original, guard.areaStart, guard.areaStop);
    const double share1 = areaShare(corrected, guard.areaStart, guard.areaStop);
    if (share0 == 0.0) share0 = 0.0001;
    return share1 / share0 * 100.0;
}

bool highlightsClipped(const imagepack::TBitmap& original, const imagepack::TBitmap& corrected,
                       const THighlightGuard& guard) {
    return double(guard.tolerance) < highlightShareRatio(original, corrected, guard);
}

TWhiteBalanceCoefficients coefficientsForPhoto(const TNoiseChannels& noise, const TWhiteBalanceCoefficients& k) {
    TWhiteBalanceCoefficients applied{usableCoefficient(k.red), usableCoefficient(k.green),
                                      usableCoefficient(k.blue)};
    if (noise.only[0]) applied.red = 1.0L;
    if (noise.only[1]) applied.green = 1.0L;
    if (noise.only[2]) applied.blue = 1.0L;
    return applied;
}

void removeColorCastWithGuard(imagepack::TImageView& view, const TWhiteBalanceCoefficients& measured,
                              const TColorCastRemoval& removal, const TNoiseChannels& noise) {
    view.setCurrentLayer(1);
    // The engine alone judges which channels hold only noise, from the
    // whole photo; the tool only measures its small copy.
    const TWhiteBalanceCoefficients k = coefficientsForPhoto(noise, measured);
    removeColorCast(view.layer(1).bitmap, k, removal.level);
    if (!removal.guardOn || !highlightsClipped(view.layer(0).bitmap, view.layer(1).bitmap, removal.guard))
        return;

    // One retry from the original at a lower strength; not judged again.
    const int64_t lowered = int64_t(removal.level) - int64_t(removal.correction);
    const int32_t level = int32_t(std::clamp<int64_t>(lowered, 0, INT32_MAX));
    view.copyLayer(0, 1);
    view.setCurrentLayer(1);
    removeColorCast(view.layer(1).bitmap, k, level);
}

}  // namespace engine
