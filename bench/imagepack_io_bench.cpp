// Decode and encode of a 24-megapixel JPEG by the image pack, with
// libjpeg-turbo's own djpeg and cjpeg on the same file as the reference.
// The reference runs include starting the program and writing its output
// file, as a whole-program comparison does; the ratios are printed last.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "helpers/CommandLine.h"
#include "helpers/HelperFunctions.h"
#include "helpers/WinExecAndWaitU.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

using namespace imagepack;

namespace {

// Each run handles 24,000,000 pixels, and every benchmark reports that as its item count per
// iteration.
constexpr int64_t Width = 6000, Height = 4000;  // 24 megapixels
// Fixed system paths; main only warns when they are missing.
const char* const Djpeg = "/usr/bin/djpeg";      // libjpeg-turbo-progs
const char* const Cjpeg = "/usr/bin/cjpeg";

// The members are initialised in declaration order, so folder exists before jpeg and ppm are built
// from it.
struct TFixture {
    std::string folder = helpers::CreateTempFolder();
    std::string jpeg = folder + "/photo.jpg";
    std::string ppm = folder + "/photo.ppm";
    TBitmap picture;
    TFixture() {
        // Smooth light with fine texture: a photo's mix of flat and busy areas.
        picture.allocate(Width, Height);
        // A fixed seed makes the picture the same on every run. The linear congruential step wraps
        // modulo 2^32, and its top four bits minus 8 give noise from -8 to 7.
        uint32_t s = 12345;
        for (int64_t y = 0; y < Height; ++y) {
            uint8_t* p = picture.scanline(y);
            for (int64_t x = 0; x < Width; ++x) {
                s = s * 1664525u + 1013904223u;
                const int noise = int(s >> 28) - 8;
                // Example: at x = 3000 the red base is 3000 x 255 / 6000 = 127, before noise and
                // clamping.
                p[3 * x] = uint8_t(std::clamp<int64_t>(x * 255 / Width + noise, 0, 255));
                p[3 * x + 1] = uint8_t(std::clamp<int64_t>(y * 255 / Height + noise, 0, 255));
                // Example: at x = 0 and y = 3999 the blue value is 128 - 62 = 66, before noise.
                p[3 * x + 2] = uint8_t(std::clamp<int64_t>(128 + (x - y) / 64 + noise, 0, 255));
            }
        }
        TIOParams params;
        params.jpegQuality = 95;
        // Written once; both decode benchmarks read this file.
        saveImageFile(jpeg, picture, params, ioJPEG);
        // cjpeg's input is djpeg's decoding of the pack's JPEG, not the original picture, so the
        // two encoders see slightly different pixels.
        helpers::runAndWait(helpers::makeCommandLine({Djpeg, "-outfile", ppm, jpeg}));
    }
    // Runs when statics are destroyed at exit and removes every output file with the folder.
    ~TFixture() { helpers::DeleteFolderRecursive(folder); }
};

// Built on the first call only; main makes that call before any timing.
TFixture& fixture() {
    static TFixture f;
    return f;
}

void BM_PackDecodeJpeg24MP(benchmark::State& state) {
    for (auto _ : state) {
        TBitmap bmp = loadBitmapFile(fixture().jpeg);
        benchmark::DoNotOptimize(bmp.data());
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void BM_DjpegDecodeJpeg24MP(benchmark::State& state) {
    const std::string out = fixture().folder + "/djpeg.ppm";
    // Each iteration includes starting djpeg and writing the whole PPM again to the same file.
    for (auto _ : state) helpers::runAndWait(helpers::makeCommandLine({Djpeg, "-outfile", out, fixture().jpeg}));
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void BM_PackEncodeJpeg24MP(benchmark::State& state) {
    const std::string out = fixture().folder + "/pack.jpg";
    TIOParams params;
    params.jpegQuality = 95;
    // The original picture is encoded each iteration, overwriting the same file.
    for (auto _ : state) saveImageFile(out, fixture().picture, params, ioJPEG);
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void BM_CjpegEncodeJpeg24MP(benchmark::State& state) {
    const std::string out = fixture().folder + "/cjpeg.jpg";
    for (auto _ : state)
        helpers::runAndWait(helpers::makeCommandLine(
            {Cjpeg, "-quality", "95", "-sample", "1x1", "-outfile", out, fixture().ppm}));
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

BENCHMARK(BM_PackDecodeJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DjpegDecodeJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackEncodeJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CjpegEncodeJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's time so that the pack-to-reference ratios can be shown.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Only iteration runs are stored, not aggregates. The names carry the "/real_time" suffix that
    // UseRealTime adds, which is what main looks up.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Prints nothing when either run is absent, for example after a benchmark filter, or when the
// reference time is not positive. Times of 80 and 100 print 0.80.
void printRatio(const TRatioReporter& r, const std::string& ours, const std::string& reference, const char* what) {
    const auto a = r.times.find(ours), b = r.times.find(reference);
    if (a == r.times.end() || b == r.times.end() || b->second <= 0) return;
    std::printf("%s: pack / reference = %s\n", what, rtl::FloatToStrFixed(a->second / b->second, 2).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Only a warning: the pack benchmarks still run.
    if (!rtl::FileExists(Djpeg) || !rtl::FileExists(Cjpeg))
        std::printf("djpeg/cjpeg missing (Debian package libjpeg-turbo-progs): reference runs will fail\n");
    // Keeps the picture generation and the djpeg call out of every timed run.
    fixture();  // made before any timing starts
    TRatioReporter reporter;
    // The custom reporter is passed here so that the times can be read afterwards.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "BM_PackDecodeJpeg24MP/real_time", "BM_DjpegDecodeJpeg24MP/real_time", "decode");
    printRatio(reporter, "BM_PackEncodeJpeg24MP/real_time", "BM_CjpegEncodeJpeg24MP/real_time", "encode");
    benchmark::Shutdown();
    return 0;
}
