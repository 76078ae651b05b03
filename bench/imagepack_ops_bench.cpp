// The image pack's processing operations on a 24-megapixel photo. Each
// benchmark reports megapixels per second ("MP/s") of the photo handled.
#include <benchmark/benchmark.h>

#include "platform/imagepack/Blend.h"
#include "platform/imagepack/Blur.h"
#include "platform/imagepack/ColorOps.h"
#include "platform/imagepack/Geometry.h"
#include "platform/imagepack/Histogram.h"
#include "platform/imagepack/MotionBlur.h"
#include "platform/imagepack/Resample.h"

namespace {

using namespace imagepack;

// Divides by width - 1 and height - 1, so both must exceed 1; the last column and row reach 255.
// The blue value wraps by truncation to 8 bits.
TBitmap makePhoto(int64_t width, int64_t height) {
    TBitmap bmp(width, height);
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* p = bmp.scanline(y);
        for (int64_t x = 0; x < width; ++x, p += 3) {
            p[0] = uint8_t((x * 255) / (width - 1));
            p[1] = uint8_t((y * 255) / (height - 1));
            p[2] = uint8_t((x * 7 + y * 13) ^ (x >> 3));
        }
    }
    return bmp;
}

// Built on first use, so that cost lands in the setup of the first benchmark that asks for it.
const TBitmap& photo24() {
    static const TBitmap photo = makePhoto(6000, 4000);
    return photo;
}

const TBitmap& photo6() {
    static const TBitmap photo = makePhoto(3000, 2000);
    return photo;
}

// kIsRate divides the total by the elapsed time: 10 iterations of 24 MP in 2 seconds give 120
// MP/s.
void reportRate(benchmark::State& state, int64_t pixels) {
    state.counters["MP/s"] = benchmark::Counter(double(pixels) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Operations that work in place run on a fresh copy each iteration; the
// copy is not timed.
template <class Op>
void inPlace(benchmark::State& state, const TBitmap& source, Op op) {
    TBitmap work;
    for (auto _ : state) {
        // Every iteration starts from the same unmodified picture, because the operation changes
        // its bitmap.
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        op(work);
        benchmark::DoNotOptimize(work.data());
    }
    reportRate(state, source.pixelCount());
}

void BM_Merge(benchmark::State& state) {
    // DenseRange runs every operation from ielNormal to ielSoftLight, inclusive.
    const auto op = TBlendOperation(state.range(0));
    // A static built once and shared by every argument. Its negative differs from the base at
    // every pixel.
    static const TBitmap upper = [] {
        TBitmap b = photo24();
        negative(b);
        return b;
    }();
    TBlendParams params;
    params.opacity = 0.6;
    params.operation = op;
    state.SetLabel(std::to_string(state.range(0)));
    inPlace(state, photo24(), [&](TBitmap& b) { blendBitmap(b, upper, params); });
}
BENCHMARK(BM_Merge)
    ->DenseRange(ielNormal, ielSoftLight)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The upper layer gets an alpha of 200, and the blend is given a transparency of 128.
void BM_MergeWithAlpha(benchmark::State& state) {
    static const TBitmap upper = [] {
        TBitmap b = photo24();
        negative(b);
        b.addAlpha(200);
        return b;
    }();
    TBlendParams params;
    params.transparency = 128;
    inPlace(state, photo24(), [&](TBitmap& b) { blendBitmap(b, upper, params); });
}
BENCHMARK(BM_MergeWithAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Blur(benchmark::State& state) {
    inPlace(state, photo24(), [&](TBitmap& b) { blur(b, double(state.range(0))); });
}
// Radii 3 and 9.
BENCHMARK(BM_Blur)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Lanczos3Down(benchmark::State& state) {
    TBitmap out;
    // out is reused across iterations; the rate counts source pixels.
    for (auto _ : state) resampleTo(photo24(), out, 3000, 2000, rfLanczos3);
    reportRate(state, photo24().pixelCount());
}
BENCHMARK(BM_Lanczos3Down)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Lanczos3Up(benchmark::State& state) {
    TBitmap out;
    for (auto _ : state) resampleTo(photo6(), out, 6000, 4000, rfLanczos3);
    // Counts the 24 MP produced rather than the 6 MP read.
    reportRate(state, 6000 * 4000);  // pixels made
}
BENCHMARK(BM_Lanczos3Up)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rotate90(benchmark::State& state) {
    // A 90-degree turn changes the size to 4000 x 6000, so each iteration needs the fresh copy.
    inPlace(state, photo24(), [](TBitmap& b) { rotate(b, 90, false, {0, 0, 0}); });
}
BENCHMARK(BM_Rotate90)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rotate5Antialiased(benchmark::State& state) {
    inPlace(state, photo24(), [](TBitmap& b) { rotate(b, 5, true, {0, 0, 0}); });
}
BENCHMARK(BM_Rotate5Antialiased)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HslVarGrey(benchmark::State& state) {
    inPlace(state, photo24(), [](TBitmap& b) { hslVar(b, 0, -100, 0); });
}
BENCHMARK(BM_HslVarGrey)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistEqualize(benchmark::State& state) {
    // The low and high levels are 15 and 240 for each channel.
    inPlace(state, photo24(), [](TBitmap& b) { histEqualize(b, {15, 15, 15}, {240, 240, 240}); });
}
BENCHMARK(BM_HistEqualize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MotionBlur(benchmark::State& state) {
    inPlace(state, photo24(), [](TBitmap& b) { motionBlur(b, 30, 8, 7); });
}
BENCHMARK(BM_MotionBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Histogram(benchmark::State& state) {
    // Reads the picture only, so no copy is needed.
    for (auto _ : state) benchmark::DoNotOptimize(channelHistograms(photo24(), TGreyCoefficients{}));
    reportRate(state, photo24().pixelCount());
}
BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
