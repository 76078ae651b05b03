// Where the time of the engine's AUTOMATIC road goes, step by step, on a
// 24-megapixel JPEG: decoding, the resolution probe, the white-balance
// measurement (hueleveller on a 160-pixel copy), cast removal, luminosity,
// dynamics, the colour analysis, the tone step and encoding.
//
// The photo is AUTOMATIC_BENCH_PHOTO (bench/automatic.sh makes one);
// without it a synthetic photo is made in memory and the decode and
// encode steps use a JPEG written once into the temporary folder. The
// external programs come from VANTORELL_BIN (the program folder).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/ColorCorrectionV4.h"
#include "engine/colorCastRemoval.h"
#include "engine/enginesettings.h"
#include "engine/imagemagickOperations.h"
#include "engine/luminosityDynamics.h"
#include "helpers/HelperFunctions.h"
#include "helpers/WinExecAndWaitU.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/imagepack/ImageView.h"
#include "platform/rtl/FileNames.h"

namespace {

std::string programFolder() {
    const char* bin = std::getenv("VANTORELL_BIN");
    return bin ? std::string(bin) : helpers::programFolder() + "/../bin";
}

// The photo file: the given one, or a synthetic 6000 x 4000 JPEG.
const std::string& photoFile() {
    static const std::string file = [] {
        if (const char* given = std::getenv("AUTOMATIC_BENCH_PHOTO")) return std::string(given);
        const std::string made = helpers::GetUniqueTempFileNameExt(".jpg");
        imagepack::TImageView view;
        imagepack::TBitmap& bmp = view.bitmap();
        bmp.allocate(6000, 4000);
        for (int64_t y = 0; y < bmp.height(); ++y)
            for (int64_t x = 0; x < bmp.width(); ++x)
                bmp.setPixel(x, y, imagepack::TRGB{uint8_t(x * 255 / 5999), uint8_t(y * 255 / 3999),
                                                   uint8_t((x * 7 + y * 13) ^ (x >> 3))});
        view.saveToFileJpeg(made);
        std::atexit([] { rtl::DeleteFile(photoFile()); });
        return made;
    }();
    return file;
}

const imagepack::TBitmap& decoded() {
    static const imagepack::TBitmap photo = [] {
        imagepack::TIOParams params;
        return imagepack::loadImageFile(photoFile(), params);
    }();
    return photo;
}

// A working view as the pipeline has it before step 5.
imagepack::TImageView workingView() {
    imagepack::TImageView view;
    view.bitmap() = decoded();
    view.addLayer();
    view.copyLayer(0, 1);
    view.setCurrentLayer(1);
    return view;
}

void BM_Decode(benchmark::State& state) {
    for (auto _ : state) {
        imagepack::TIOParams params;
        benchmark::DoNotOptimize(imagepack::loadImageFile(photoFile(), params));
    }
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResolutionProbe(benchmark::State& state) {
    const std::string out = helpers::GetUniqueTempFileNameExt(".txt");
    for (auto _ : state)
        helpers::runAndWait(engine::magick::identifyResolution(programFolder() + "/identify", photoFile()), out);
    rtl::DeleteFile(out);
}
BENCHMARK(BM_ResolutionProbe)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WhiteBalanceMeasurement(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::measureWhiteBalanceCoefficients(decoded(), engine::TNoiseChannels{}, programFolder() + "/hueleveller"));
}
BENCHMARK(BM_WhiteBalanceMeasurement)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CastRemoval(benchmark::State& state) {
    imagepack::TBitmap bmp = decoded();
    for (auto _ : state) engine::removeColorCast(bmp, {1.08L, 1.0L, 1.21L}, 100);
}
BENCHMARK(BM_CastRemoval)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Analysis(benchmark::State& state) {
    engine::TColorCorrection correction;
    for (auto _ : state) correction.CalculateColorCorrection(decoded());
}
BENCHMARK(BM_Analysis)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Luminosity(benchmark::State& state) {
    imagepack::TImageView view = workingView();
    for (auto _ : state) engine::blendLuminosityLayer(view, 100);
}
BENCHMARK(BM_Luminosity)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Dynamics(benchmark::State& state) {
    imagepack::TImageView view = workingView();
    for (auto _ : state) engine::blendDynamicsLayer(view, engine::TDynamicsParams{});
}
BENCHMARK(BM_Dynamics)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToneStep(benchmark::State& state) {
    engine::TColorCorrection correction;
    correction.CalculateColorCorrection(decoded());
    imagepack::TBitmap bmp = decoded();
    for (auto _ : state) {
        engine::TEngineSettings settings;  // the AUTOMATIC defaults
        engine::applyToneAndColorTables(settings, correction, bmp);
    }
}
BENCHMARK(BM_ToneStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeLayerCopy(benchmark::State& state) {
    imagepack::TImageView view = workingView();
    for (auto _ : state) view.copyLayer(0, 1);
}
BENCHMARK(BM_WholeLayerCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Encode(benchmark::State& state) {
    imagepack::TImageView view;
    view.bitmap() = decoded();
    view.params().jpegQuality = 95;
    const std::string out = helpers::GetUniqueTempFileNameExt(".jpg");
    for (auto _ : state) view.saveToFileJpeg(out);
    rtl::DeleteFile(out);
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
