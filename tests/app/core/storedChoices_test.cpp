/*
 * Tests writing and reading TstoredChoices through TapplicationSettings, which keeps key/value
 * rows in an SQLite file under XDG_CONFIG_HOME. The fixture points that variable at a temporary
 * folder and reads the Keys table directly to check the names, order and texts written. Reading
 * starts from given choices and changes a field only when its stored text passes that field's
 * rule. A second fixture puts a plain file where the settings folder goes, so each step logs a
 * failure and the choices stay as they were.
 */
#include "app/core/storedChoices.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

using testsupport::EnvGuard;
using testsupport::TempDir;

class StoredChoices : public testing::Test {
protected:
    TempDir home{"storedchoices"};
    // Declared before settings, so the variable is already set when the settings object is built
    // and the file lands in the temporary folder.
    EnvGuard config{"XDG_CONFIG_HOME", home.file("config")};
    TapplicationSettings settings{"Glimora", true};

    // "name=value" of every key in the order they were first stored.
    std::string storedKeys() {
        sqlite3* db = nullptr;
        // Opens the settings file read-only and lists each KeyName=KeyValue row ordered by KeyID,
        // one per line.
        sqlite3_open_v2(settings.settingsFilename.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT KeyName || '=' || KeyValue FROM Keys ORDER BY KeyID", -1, &statement, nullptr);
        std::string rows;
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows += std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + "\n";
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }
    // Stores one raw text under key, then reads all choices over start, so each case sees that
    // key's rule from a known starting point.
    TstoredChoices readWith(const std::string& key, const std::string& value, TstoredChoices start = {}) {
        settings.setValue(key, value);
        readStoredChoices(settings, start);
        return start;
    }
};

TEST_F(StoredChoices, ClosingWritesTheNineKeysInOrder) {
    writeStoredChoices(settings, TstoredChoices{});
    // Defaults give nine rows; the switches are written as TRUE/FALSE, REMOVE/KEEP and
    // LOAD/NOTLOAD.
    EXPECT_EQ(storedKeys(),
              "jpegQuality=95\nDefaultTemplate=\nlast_open_dir=\nmaximize_window=FALSE\njpegOptimized=FALSE\n"
              "jpegProgressive=FALSE\ntiffCompression=LZW\nsavedPhotos=REMOVE\nnextPhoto=NOTLOAD\n");
}

TEST_F(StoredChoices, ChoicesSurviveARestart) {
    TstoredChoices written;
    written.last_open_dir = "/home/u/Pictures/";
    written.jpegQualityText = "80";
    written.jpegQuality = 80;
    written.jpegOptimized = true;
    written.jpegProgressive = true;
    written.tiffCompression = TiffCompressionChoice::RLE;
    written.removeSavedPhotos = false;
    written.loadNextPhoto = true;
    written.maximizeWindow = true;
    written.defaultTemplate = "Automatic";
    writeStoredChoices(settings, written);
    EXPECT_EQ(storedKeys(),
              "jpegQuality=80\nDefaultTemplate=Automatic\nlast_open_dir=/home/u/Pictures/\nmaximize_window=TRUE\n"
              "jpegOptimized=TRUE\njpegProgressive=TRUE\ntiffCompression=RLE\nsavedPhotos=KEEP\nnextPhoto=LOAD\n");

    // A second settings object on the same file stands for a restart.
    TapplicationSettings restarted("Glimora", true);
    TstoredChoices read;
    readStoredChoices(restarted, read);
    EXPECT_EQ(read.last_open_dir, "/home/u/Pictures/");
    EXPECT_EQ(read.jpegQualityText, "80");
    EXPECT_EQ(read.jpegQuality, 80);
    EXPECT_TRUE(read.jpegOptimized);
    EXPECT_TRUE(read.jpegProgressive);
    EXPECT_EQ(read.tiffCompression, TiffCompressionChoice::RLE);
    EXPECT_FALSE(read.removeSavedPhotos);
    EXPECT_TRUE(read.loadNextPhoto);
    EXPECT_TRUE(readMaximizeWindow(restarted));
    // Read only where the window is shown, and never: the template name.
    EXPECT_FALSE(read.maximizeWindow);
    EXPECT_EQ(read.defaultTemplate, "");
}

TEST_F(StoredChoices, AnEmptyStoreKeepsTheDefaults) {
    TstoredChoices read;
    readStoredChoices(settings, read);
    const TstoredChoices defaults;
    // With no rows stored, each field keeps its TstoredChoices default: quality 95, removal on,
    // the other switches off.
    EXPECT_EQ(read.jpegQualityText, "95");
    EXPECT_EQ(read.jpegQuality, 95);
    EXPECT_EQ(read.tiffCompression, defaults.tiffCompression);
    EXPECT_TRUE(read.removeSavedPhotos);
    EXPECT_FALSE(read.loadNextPhoto || read.jpegOptimized || read.jpegProgressive);
    EXPECT_FALSE(readMaximizeWindow(settings));
}

TEST_F(StoredChoices, QualityMustBeAWholeNumberFrom10To100) {
    const struct {
        const char* stored;
        const char* text;
        int value;
    } cases[] = {
        {"80", "80", 80}, {"10", "10", 10}, {"100", "100", 100}, {"080", "80", 80},
        {"abc", "95", 95}, {"80.5", "95", 95}, {" 80", "95", 95}, {"9", "95", 95},
        {"101", "95", 95}, {"-80", "95", 95}, {"99999999999", "95", 95}, {"", "95", 95},
    };
    // As the cases show, a quality is taken only when it is all digits within 10..100; "080" gives
    // 80. A space, sign, decimal point, overflow or empty text leaves 95.
    for (const auto& c : cases) {
        const TstoredChoices read = readWith("jpegQuality", c.stored);
        EXPECT_EQ(read.jpegQualityText, c.text) << '"' << c.stored << '"';
        EXPECT_EQ(read.jpegQuality, c.value) << '"' << c.stored << '"';
    }
}

TEST_F(StoredChoices, OnlyTheThreeTiffWordsChangeTheChoice) {
    TstoredChoices start;
    start.tiffCompression = TiffCompressionChoice::RLE;
    const struct {
        const char* stored;
        TiffCompressionChoice choice;
    } cases[] = {
        {"LZW", TiffCompressionChoice::LZW}, {"FALSE", TiffCompressionChoice::None},
        {"RLE", TiffCompressionChoice::RLE},  {"lzw", TiffCompressionChoice::RLE},
        {"ZIP", TiffCompressionChoice::RLE},
    };
    // Starting from RLE, only the exact words LZW, FALSE and RLE set the choice; other texts,
    // lower case included, leave RLE in place.
    for (const auto& c : cases) EXPECT_EQ(readWith("tiffCompression", c.stored, start).tiffCompression, c.choice) << c.stored;
}

TEST_F(StoredChoices, SwitchWordsAreExact) {
    EXPECT_TRUE(readWith("jpegOptimized", "TRUE").jpegOptimized);
    EXPECT_FALSE(readWith("jpegOptimized", "true").jpegOptimized);
    EXPECT_TRUE(readWith("jpegProgressive", "TRUE").jpegProgressive);
    EXPECT_FALSE(readWith("jpegProgressive", "1").jpegProgressive);
    EXPECT_TRUE(readWith("nextPhoto", "LOAD").loadNextPhoto);
    EXPECT_FALSE(readWith("nextPhoto", "load").loadNextPhoto);
    // Anything but "REMOVE" clears the box, except the empty text, which
    // reads as the default "REMOVE".
    EXPECT_FALSE(readWith("savedPhotos", "KEEP").removeSavedPhotos);
    EXPECT_FALSE(readWith("savedPhotos", "remove").removeSavedPhotos);
    EXPECT_TRUE(readWith("savedPhotos", "").removeSavedPhotos);
    EXPECT_TRUE(readWith("savedPhotos", "REMOVE").removeSavedPhotos);
}

class BrokenStore : public testing::Test {
protected:
    TempDir home{"brokenstore"};
    EnvGuard config{"XDG_CONFIG_HOME", home.file("config")};
    void SetUp() override {
        // A plain file where the Vantorell folder should be.
        std::filesystem::create_directories(home.file("config"));
        testsupport::writeFile(home.file("config") + "/Vantorell", "");
    }
};

TEST_F(BrokenStore, ReadingAndWritingCarryOnWithTheDefaults) {
    TapplicationSettings settings("Glimora", true);
    TstoredChoices choices;
    choices.jpegQualityText = "70";
    // stderr is captured so that the logged failures can be counted.
    testing::internal::CaptureStderr();
    readStoredChoices(settings, choices);
    EXPECT_FALSE(readMaximizeWindow(settings));
    writeStoredChoices(settings, choices);
    const std::string log = testing::internal::GetCapturedStderr();
    // The failed read leaves the starting quality of 70 untouched.
    EXPECT_EQ(choices.jpegQualityText, "70");
    // The log names the settings file, so a user can find the failing path.
    EXPECT_NE(log.find(settings.settingsFilename), std::string::npos) << log;
    // One line per failed step: read, maximise read, write.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

}  // namespace
}  // namespace glimora
