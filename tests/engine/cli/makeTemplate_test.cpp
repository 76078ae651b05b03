// The commented template of the workflow settings file, as written to disk.
#include "engine/cli/ConfigParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/FileNames.h"
#include "support/TempDir.h"

namespace {

using engine::TConfigParser;

// Lines of a file whose every line must end in CR LF; fails the test on a
// bare CR or LF or a missing final line end.
std::vector<std::string> splitCrLfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        // Each line ends at the next CR LF pair; for "a\r\nb\r\n" the loop yields "a" and then
        // "b", and start reaches the size exactly.
        const size_t end = bytes.find("\r\n", start);
        // Bytes left after the last CR LF have no line end, so they are reported and dropped
        // rather than returned as a line.
        if (end == std::string::npos) {
            ADD_FAILURE() << "the last line has no CR LF";
            break;
        }
        std::string line = bytes.substr(start, end - start);
        // A CR or LF still inside a line is a line break other than CR LF.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line break in: " << line;
        lines.push_back(std::move(line));
        // Skips both bytes of the CR LF so the next search starts on the next line.
        start = end + 2;
    }
    return lines;
}

// Computes the 64-bit FNV-1a hash from the standard offset basis, XORing each byte in and then
// multiplying by the FNV prime with unsigned wraparound; the unsigned char loop variable keeps
// bytes of 0x80 and above from being sign-extended.
uint64_t fnv1a64(const std::string& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Each test builds the template, saves it to a fresh temporary file and reads it back, so the
// checks below judge the bytes on disk and not the in-memory lines.
class TemplateFile : public ::testing::Test {
protected:
    void SetUp() override {
        parser.makeTemplate();
        path = dir.file("KitbenchConfig.ini");
        parser.saveTemplate(path);
        bytes = testsupport::readAll(path);
        lines = splitCrLfLines(bytes);
    }

    testsupport::TempDir dir;
    TConfigParser parser;
    std::string path;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST_F(TemplateFile, HasTheExactSizeAndContent) {
    // 553 lines end in 1106 bytes of CR LF, which leaves 13705 bytes of text within the 14811.
    EXPECT_EQ(lines.size(), 553u);
    EXPECT_EQ(bytes.size(), 14811u);
    // Hash of the template as reviewed against the key table, byte for byte:
    // any change of a name, default, help or allowed-values text shows here.
    EXPECT_EQ(fnv1a64(bytes), 0xaea5267e679d90d8ull);
}

TEST_F(TemplateFile, IsPlainAsciiWithoutByteOrderMark) {
    // ASSERT stops at the first byte outside ASCII, and a byte order mark would fail here as well
    // as the prefix check below.
    for (unsigned char c : bytes) ASSERT_LT(c, 0x80);
    EXPECT_EQ(bytes.rfind(";Template", 0), 0u);
}

TEST_F(TemplateFile, StartsWithTheHeaderAndTheFirstKey) {
    // Blank lines in the template are a single space, never empty, and the header is four comment
    // lines and two such lines before the first section.
    const std::vector<std::string> expected = {
        ";Template for Vantorell Kitbench configuration file",
        ";This template contains all adjustments for color correction, image processing and "
        "color management",
        ";Add value to each adjustment or remove it. ",
        ";If adjustment removed then default value is used or adjustment is disabled",
        " ",
        " ",
        "[ColorCorrection]",
        "autoWB=TRUE",
        ";autoWB = Enable or disable Vantorell automatic white balance corrention",
        ";Values : TRUE / FALSE : Default = TRUE",
        " ",
    };
    // Guards begin() plus the expected size from running past end().
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
}

TEST_F(TemplateFile, EndsWithTheLastKey) {
    const std::vector<std::string> expected = {
        " ", "[canvasSize]", "setCanvasSize=0", ";setCanvasSize = ", ";Values : ", " ",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
}

TEST_F(TemplateFile, EveryKeyLineIsFollowedByItsCommentsAndABlankLine) {
    int sections = 0;
    int keys = 0;
    // The walk starts at index 5, the second space line of the header, because a space line
    // followed by a "[" line counts as a section start; the lines add up as 5 + 36×2 + 119×4 =
    // 553.
    for (size_t i = 5; i < lines.size();) {
        if (lines[i] == " " && i + 1 < lines.size() && lines[i + 1].starts_with("[")) {
            ++sections;
            i += 2;
            continue;
        }
        // A key block is four lines: name=value, the help comment, the allowed values and a space
        // line.
        ASSERT_LT(i + 3, lines.size());
        const std::string& keyLine = lines[i];
        const size_t equals = keyLine.find('=');
        ASSERT_NE(equals, std::string::npos) << "line " << i + 1 << ": " << keyLine;
        const std::string name = keyLine.substr(0, equals);
        // The help line repeats the key's own name followed by " = ".
        EXPECT_TRUE(lines[i + 1].starts_with(";" + name + " = ")) << lines[i + 1];
        EXPECT_TRUE(lines[i + 2].starts_with(";Values : ")) << lines[i + 2];
        EXPECT_EQ(lines[i + 3], " ");
        ++keys;
        i += 4;
    }
    EXPECT_EQ(sections, 36);
    EXPECT_EQ(keys, 119);
}

TEST_F(TemplateFile, KeysWithoutDefaultAppearAsNameAndEqualsSign) {
    // A key with no default is written with nothing after the equals sign.
    for (const char* name : {"watermarkImage", "iccprofile", "xmpFileName", "inputfolder",
                             "outputfolder", "curvesfile"}) {
        const std::string bare = std::string(name) + "=";
        EXPECT_NE(std::find(lines.begin(), lines.end(), bare), lines.end()) << name;
    }
}

TEST_F(TemplateFile, ReadsBackAsTheDefaults) {
    // The template is itself a valid settings file giving every default.
    TConfigParser reader;
    // Reading the template as a settings file must give each listed adjustment its default value,
    // so template and key table agree.
    reader.readSettings(path);
    for (const auto& key : reader.adjustments)
        EXPECT_EQ(reader.readvalue(key.name), key.defaultValue) << key.name;
}

TEST_F(TemplateFile, ReplacesAnExistingFile) {
    // The old file is longer than the template, so the equal bytes afterwards show it was
    // truncated and not overwritten with its old tail left in place.
    const std::string target = dir.write("existing.ini", std::string(20000, 'z'));
    parser.saveTemplate(target);
    EXPECT_EQ(testsupport::readAll(target), bytes);
}

TEST(TemplateLines, RebuildingDoesNotAccumulate) {
    TConfigParser parser;
    parser.makeTemplate();
    // A second build still gives 553 lines, not 1106, so each build starts from an empty list.
    parser.makeTemplate();
    EXPECT_EQ(parser.templateLines.size(), 553u);
}

TEST(TemplateLines, SavingIntoAMissingFolderFails) {
    testsupport::TempDir dir;
    TConfigParser parser;
    parser.makeTemplate();
    // A save into a folder that does not exist raises rtl::Exception instead of passing silently.
    EXPECT_THROW(parser.saveTemplate(dir.file("missing/KitbenchConfig.ini")), rtl::Exception);
}

}  // namespace
