#pragma once
// A stand-in for the correction engine behind the main window: it serves
// bitmaps of its own, can be made slow or made to fail at each step, and
// records what the window asked of it. The window owns the processor; the
// test keeps the shared script, which outlives it.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/core/photoProcessor.h"

namespace glimoratest {

struct StandInScript {
    // Set by the test, read by the workers.
    std::atomic<int> openDelayMs{0};
    std::atomic<int> processDelayMs{0};
    std::atomic<int> saveDelayMs{0};
    // Processing waits while this is set: a run the test ends when it is ready.
    std::atomic<bool> holdProcess{false};
    std::atomic<bool> failOpen{false};
    std::atomic<bool> failProcess{false};
    std::atomic<bool> failSave{false};
    // A save that "succeeds" without writing anything.
    std::atomic<bool> saveWritesNothing{false};

    // What happened.
    std::atomic<int> opens{0};
    std::atomic<int> processes{0};
    std::atomic<int> saves{0};            // saves that ended, failed or not
    std::atomic<int> engineSetups{0};
    std::atomic<int> writesDuringWork{0};  // settings writes while a step ran on a worker
    std::atomic<bool> working{false};

    std::mutex mutex;
    std::vector<std::string> opened;  // file names, in order
    std::vector<std::string> saved;   // targets, in order

    std::vector<std::string> openedFiles() {
        std::lock_guard lock(mutex);
        return opened;
    }
    std::vector<std::string> savedFiles() {
        std::lock_guard lock(mutex);
        return saved;
    }
};

class StandInProcessor : public glimora::IphotoProcessor {
public:
    // The photo every open produces, whatever the file holds.
    static constexpr int PhotoWidth = 96;
    static constexpr int PhotoHeight = 64;

    explicit StandInProcessor(std::shared_ptr<StandInScript> script) : script_(std::move(script)) {}

    void initWithDefaults() override {
        noteWrite();
        std::lock_guard lock(valuesMutex_);
        values_.clear();
    }
    void setValue(const std::string& adjustment, const std::string& value) override {
        noteWrite();
        std::lock_guard lock(valuesMutex_);
        values_[adjustment] = value;
    }
    std::string value(const std::string& adjustment) const override {
        std::lock_guard lock(valuesMutex_);
        const auto found = values_.find(adjustment);
        return found == values_.end() ? std::string() : found->second;
    }

    void openImageFile(const std::string& filename) override {
        Working working(*script_);
        pause(script_->openDelayMs);
        {
            std::lock_guard lock(script_->mutex);
            script_->opened.push_back(filename);
        }
        ++script_->opens;
        if (script_->failOpen) throw std::runtime_error("stand-in cannot read " + filename);
        original_.allocate(PhotoWidth, PhotoHeight);
        original_.fill({200, 120, 40});
        edited_.clear();
    }

    void processImageFile() override {
        Working working(*script_);
        pause(script_->processDelayMs);
        while (script_->holdProcess) pause(2);
        ++script_->processes;
        if (script_->failProcess) throw std::runtime_error("stand-in processing failed");
        edited_ = original_;
        edited_.fill({40, 120, 200});
    }

    void saveImageFile(const std::string& filename) override {
        Working working(*script_);
        pause(script_->saveDelayMs);
        {
            std::lock_guard lock(script_->mutex);
            script_->saved.push_back(filename);
        }
        struct Count {
            StandInScript& s;
            ~Count() { ++s.saves; }
        } count{*script_};
        if (script_->failSave) throw std::runtime_error("stand-in disk full");
        if (script_->saveWritesNothing) return;
        // A real file, so the window's check of the written output passes.
        std::ofstream out(filename, std::ios::binary | std::ios::trunc);
        out << "P6\n" << edited_.width() << ' ' << edited_.height() << "\n255\n";
        out.write(reinterpret_cast<const char*>(edited_.data()), std::streamsize(edited_.rowBytes() * edited_.height()));
        if (!out) throw std::runtime_error("stand-in cannot write " + filename);
    }

    // Photos by their extension, as far as a stand-in can tell.
    bool isOKfile(const std::string& filename) override {
        const std::string extension = std::filesystem::path(filename).extension().string();
        return std::filesystem::is_regular_file(filename) && (extension == ".jpg" || extension == ".JPG");
    }
    void setEngineSetup() override {
        noteWrite();
        ++script_->engineSetups;
    }
    void setOutputSetup() override { noteWrite(); }
    std::string inputFileType() const override { return "JPEG"; }
    void needFreshImage() override { noteWrite(); }

    engine::TEngineSettings& engineSettings() override { return settings_; }
    const imagepack::TBitmap& originalBitmap() const override { return original_; }
    const imagepack::TBitmap& editedBitmap() const override { return edited_; }
    int32_t currentDPI() const override { return 72; }
    int32_t orgXsize() const override { return int32_t(original_.width()); }
    int32_t orgYsize() const override { return int32_t(original_.height()); }
    int32_t orgDPI() const override { return 72; }
    const Exiv2::ExifData& exif() const override { return exif_; }

private:
    // Marks a worker step as running for as long as it lives.
    struct Working {
        StandInScript& s;
        explicit Working(StandInScript& script) : s(script) { s.working = true; }
        ~Working() { s.working = false; }
    };
    static void pause(int ms) {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void noteWrite() {
        if (script_->working) ++script_->writesDuringWork;
    }

    std::shared_ptr<StandInScript> script_;
    mutable std::mutex valuesMutex_;
    std::map<std::string, std::string> values_;
    engine::TEngineSettings settings_;
    imagepack::TBitmap original_;
    imagepack::TBitmap edited_;
    Exiv2::ExifData exif_;
};

}  // namespace glimoratest
