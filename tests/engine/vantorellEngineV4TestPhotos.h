#pragma once
// Photos made at test time with the real ImageMagick and ExifTool of the
// program folder, read back with identify and exiftool, and a private
// temporary folder so a test can see what the engine leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/TextFiles.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace enginetest {

inline std::string bin(const std::string& program) { return testsupport::programFolder() + "/" + program; }

inline bool toolsPresent() {
    for (const char* tool : {"convert", "identify", "gm", "exiftool"})
        if (!std::filesystem::exists(bin(tool))) return false;
    return true;
}

// Every test gets its own temporary folder through TMPDIR, so the engine's
// temporary files can be counted afterwards. Photos live in a folder of
// their own beside it.
class PhotoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(toolsPresent()) << "ImageMagick, GraphicsMagick or ExifTool missing in VANTORELL_BIN";
        tmp_ = std::filesystem::path(work_.path()) / "tmp";
        privateTmp_.emplace(tmp_.string());
        std::filesystem::create_directories(photos());
    }
    void TearDown() override { privateTmp_.reset(); }

    std::string photos() const { return work_.file("photos"); }
    std::string photo(const std::string& name) const { return photos() + "/" + name; }

    // convert ARGS... into the photo folder; returns the path of the last one.
    std::string convert(const std::vector<std::string>& args, const std::string& name) {
        std::vector<std::string> all = args;
        all.push_back(photo(name));
        testsupport::toolOutput("convert", all);
        EXPECT_TRUE(std::filesystem::exists(photo(name))) << "convert did not make " << name;
        return photo(name);
    }
    std::string identify(const std::string& format, const std::string& file) {
        return testsupport::toolOutput("identify", {"-format", format, file});
    }
    // One tag's value as exiftool prints it (-s3), "" when absent.
    std::string tag(const std::string& name, const std::string& file) {
        return testsupport::toolOutput("exiftool", {"-s3", "-" + name, file});
    }
    void exiftool(const std::vector<std::string>& args) { testsupport::toolOutput("exiftool", args); }

    std::vector<std::string> leftoverTemporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tmp_)) names.push_back(entry.path().string());
        return names;
    }

    testsupport::TempDir work_;
    std::filesystem::path tmp_;
    std::optional<testsupport::PrivateTmpDir> privateTmp_;
};

}  // namespace enginetest
