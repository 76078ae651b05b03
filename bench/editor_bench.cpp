// The editor's own road through its processor facade, in process and
// without a display: opening a photo as the opening road does (defaults,
// open, the first processing run) and re-running the processing after a
// contrast gesture, as the adjustment panel and the main window do.
//
// Usage: editor_bench [--runs N] [--save-edited PREFIX] PHOTO
// Prints "open <ms>" and "rerun <ms>", the medians of N openings and of N
// re-runs (N = 5 unless given), and nothing else on standard output. With
// --save-edited it also writes the last opening's and the last re-run's
// layers 0 and 1 as raw RGB files PREFIX-open-0.rgb, PREFIX-open-1.rgb,
// PREFIX-rerun-0.rgb and PREFIX-rerun-1.rgb, so that two builds can be
// compared byte for byte (bench/identical_outputs.sh does).
//
// The external programs come from the folder of this program when they are
// there (a copy beside a program folder), else from ../bin (the build's
// program folder), or from VANTORELL_BIN when it is set.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/core/adjustmentPanelModel.h"
#include "app/core/vantorellProcessorU.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TbenchOptions {
    int runs = 5;
    std::string savePrefix;
    std::string photo;
};

[[noreturn]] void usage() {
    std::cerr << "usage: editor_bench [--runs N] [--save-edited PREFIX] PHOTO\n";
    std::exit(2);
}

TbenchOptions parseOptions(int argc, char** argv) {
    TbenchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            const std::string count = argv[++i];
            if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != std::string::npos)
                usage();
            options.runs = std::max(1, int(rtl::StrToInt(count)));
        } else if (arg == "--save-edited" && i + 1 < argc) {
            options.savePrefix = argv[++i];
        } else if (options.photo.empty() && !arg.starts_with("--")) {
            options.photo = arg;
        } else {
            usage();
        }
    }
    if (options.photo.empty()) usage();
    return options;
}

std::string toolFolder() {
    if (const char* given = std::getenv("VANTORELL_BIN")) return rtl::IncludeTrailingPathDelimiter(given);
    const std::string own = rtl::IncludeTrailingPathDelimiter(helpers::programFolder());
    if (rtl::FileExists(own + "hueleveller")) return own;
    return own + "../bin/";
}

// The main window's side of the panel: a gesture's processing request is
// carried into the processor and run at once, as the processing road does.
class TbenchHost : public glimora::IpanelHost {
public:
    TbenchHost(glimora::TadjustmentPanelModel& panel, glimora::TvantorellProcessor& processor)
        : panel_(panel), processor_(processor) {}

    void processPhoto() override {
        const auto* redEyes = panel_.redEyeSelections ? &*panel_.redEyeSelections : nullptr;
        glimora::sendAdjustments(panel_.adjustmentsValues, redEyes, redEyeCopy_, processor_);
        processor_.processImageFile();
        ++runs;
    }
    void setButtonsIndicators() override {}
    void setSelectionToView(const std::string&) override {}
    bool askQuestion(const std::string&) override { return true; }
    bool hasSelection() const override { return false; }
    glimora::TcropArea selection() const override { return {}; }
    void select(const glimora::TcropArea&) override {}
    void deselect() override {}
    engine::TSelectionStream saveSelection() const override { return {}; }

    int runs = 0;

private:
    glimora::TadjustmentPanelModel& panel_;
    glimora::TvantorellProcessor& processor_;
    engine::TRedeyeSelectionList redEyeCopy_;
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void saveLayer(const imagepack::TBitmap& bitmap, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int64_t y = 0; y < bitmap.height(); ++y)
        out.write(reinterpret_cast<const char*>(bitmap.scanline(y)), std::streamsize(bitmap.rowBytes()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void saveLayers(const glimora::TvantorellProcessor& processor, const std::string& prefix) {
    saveLayer(processor.originalBitmap(), prefix + "-0.rgb");
    saveLayer(processor.editedBitmap(), prefix + "-1.rgb");
}

int runBench(const TbenchOptions& options) {
    auto processor = glimora::makeGlimoraProcessor();
    processor->engine->utilsfolder = toolFolder();
    glimora::TadjustmentPanelModel panel;
    TbenchHost host(panel, *processor);
    panel.setHost(&host);

    std::vector<double> openings, reruns;
    for (int run = 0; run < options.runs; ++run) {
        // The opening road: the panel's reset, defaults, open, first run.
        const Clock::time_point start = Clock::now();
        panel.resetAdjustmentsControls();
        processor->initWithDefaults();
        processor->openImageFile(options.photo);
        host.processPhoto();
        openings.push_back(millisecondsSince(start));
    }
    if (!options.savePrefix.empty()) saveLayers(*processor, options.savePrefix + "-open");

    // Contrast gestures: the track released at a new value each time, so
    // every run really changes the tables.
    for (int run = 0; run < options.runs; ++run) {
        const int value = 10 + 5 * (run % 8);
        const int before = host.runs;
        const Clock::time_point start = Clock::now();
        panel.changeTrackValue(13, value);
        reruns.push_back(millisecondsSince(start));
        if (host.runs != before + 1) throw std::runtime_error("the contrast gesture did not process the photo");
    }
    if (!options.savePrefix.empty()) saveLayers(*processor, options.savePrefix + "-rerun");

    std::cout << "open " << rtl::IntToStr(rtl::roundHalfEven(median(openings))) << "\n"
              << "rerun " << rtl::IntToStr(rtl::roundHalfEven(median(reruns))) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const TbenchOptions options = parseOptions(argc, argv);
    try {
        return runBench(options);
    } catch (const std::exception& e) {
        std::cerr << "editor_bench: " << e.what() << "\n";
        return 1;
    }
}
