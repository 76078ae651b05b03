// The colour core on a 24-megapixel photo: one analysis (histograms,
// statistics, white balance and automatic decisions), the table building
// of the tone step, and one ApplyLUTs pass.
#include <benchmark/benchmark.h>

#include "engine/ColorCorrectionV4.h"
#include "platform/imagepack/Histogram.h"

namespace {

// 6000 x 4000 with smooth gradients and some texture, so histograms are
// spread and table lookups are not all hits on one cache line.
const imagepack::TBitmap& photo24() {
    static const imagepack::TBitmap photo = [] {
        imagepack::TBitmap bmp(6000, 4000);
        for (int64_t y = 0; y < bmp.height(); ++y) {
            uint8_t* p = bmp.scanline(y);
            for (int64_t x = 0; x < bmp.width(); ++x, p += 3) {
                p[0] = uint8_t((x * 255) / 5999);
                p[1] = uint8_t((y * 255) / 3999);
                p[2] = uint8_t((x * 7 + y * 13) ^ (x >> 3));
            }
        }
        return bmp;
    }();
    return photo;
}

void BM_ChannelHistograms(benchmark::State& state) {
    const imagepack::TBitmap& photo = photo24();
    for (auto _ : state) benchmark::DoNotOptimize(imagepack::channelHistograms(photo));
    state.SetItemsProcessed(state.iterations() * photo.pixelCount());
}
BENCHMARK(BM_ChannelHistograms)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CalculateColorCorrection(benchmark::State& state) {
    const imagepack::TBitmap& photo = photo24();
    engine::TColorCorrection cc;
    for (auto _ : state) {
        cc.CalculateColorCorrection(photo);
        benchmark::DoNotOptimize(cc.meanValue);
    }
    state.SetItemsProcessed(state.iterations() * photo.pixelCount());
}
BENCHMARK(BM_CalculateColorCorrection)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tables of the automatic road (no pixels touched).
void BM_BuildFinalTables(benchmark::State& state) {
    engine::TColorCorrection cc;
    cc.CalculateColorCorrection(photo24());
    for (auto _ : state) {
        cc.setAutomaticCorrection(true, true, true);
        cc.setContrastValue(50);
        cc.setExposureValue(0);
        cc.setEQvalues(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        cc.updateColorCorrectionLUTs(28);
        benchmark::DoNotOptimize(cc.colorCorrection_LUT_Red);
    }
}
BENCHMARK(BM_BuildFinalTables)->Unit(benchmark::kMicrosecond);

void BM_ApplyLUTs(benchmark::State& state) {
    imagepack::TBitmap photo = photo24();
    engine::TLUT8 red = engine::identityLUT(), green = red, blue = red;
    engine::MakeCurveLUT(64, 128, red);
    engine::MakeCurveLUT(100, 90, green);
    engine::MakeCurveLUT(30, 32, blue);
    for (auto _ : state) {
        engine::ApplyLUTs(photo, red, green, blue);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * photo.pixelCount());
}
BENCHMARK(BM_ApplyLUTs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
