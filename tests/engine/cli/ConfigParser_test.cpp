// The key table and the reading of workflow settings files.
#include "engine/cli/ConfigParser.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "support/TempDir.h"

namespace {

using engine::TConfigParser;

// --- The key table -------------------------------------------------------

TEST(KeyTable, Holds119KeysIn36ContiguousSections) {
    const TConfigParser parser;
    ASSERT_EQ(parser.adjustments.size(), 119u);

    // Each group is recorded only when it differs from the one before, so a section that came back
    // later in the table would be counted twice. The set built from the same names would then be
    // smaller than 36, and the second check fails with the message below.
    std::vector<std::string> sectionsInOrder;
    for (const auto& key : parser.adjustments)
        if (sectionsInOrder.empty() || sectionsInOrder.back() != key.group)
            sectionsInOrder.push_back(key.group);
    EXPECT_EQ(sectionsInOrder.size(), 36u);
    EXPECT_EQ(std::set<std::string>(sectionsInOrder.begin(), sectionsInOrder.end()).size(), 36u)
        << "a section appears in two places";
    EXPECT_EQ(sectionsInOrder.front(), "ColorCorrection");
    EXPECT_EQ(sectionsInOrder.back(), "canvasSize");
}

// readvalue ignores case, so two names that differ only in case could not be told apart. Each name
// goes into the set upper-cased: "autoWB" and "AUTOWB" would both become "AUTOWB", the second
// insert would return false, and the failure names that key.
TEST(KeyTable, KeyNamesAreUniqueIgnoringCase) {
    const TConfigParser parser;
    std::set<std::string> upper;
    for (const auto& key : parser.adjustments)
        EXPECT_TRUE(upper.insert(rtl::UpperCase(key.name)).second) << key.name;
}

// These checks pin both ends of the table and their texts exactly as stored. The last record has
// empty whatvalues and whatis, so not every record carries help text.
TEST(KeyTable, FirstAndLastRecordsInTheirPlaces) {
    const TConfigParser parser;
    const auto& first = parser.adjustments.front();
    EXPECT_EQ(first.group, "ColorCorrection");
    EXPECT_EQ(first.name, "autoWB");
    EXPECT_EQ(first.defaultValue, "TRUE");
    EXPECT_EQ(first.whatvalues, "TRUE / FALSE : Default = TRUE");
    EXPECT_EQ(first.whatis, "Enable or disable Vantorell automatic white balance corrention");

    const auto& last = parser.adjustments.back();
    EXPECT_EQ(last.group, "canvasSize");
    EXPECT_EQ(last.name, "setCanvasSize");
    EXPECT_EQ(last.defaultValue, "0");
    EXPECT_EQ(last.whatvalues, "");
    EXPECT_EQ(last.whatis, "");
}

// --- Reading a file --------------------------------------------------------

class ReadSettings : public ::testing::Test {
protected:
    // Each test gets its own temporary folder and a fresh parser, so settings read in one test
    // never reach another.
    testsupport::TempDir dir;
    TConfigParser parser;

    // Writes the text to settings.ini in the temporary folder, reads that file, and returns a
    // single key's value. The path that dir.write returns is the one readSettings opens.
    std::string readFrom(const std::string& fileText, const std::string& key) {
        parser.readSettings(dir.write("settings.ini", fileText));
        return parser.readvalue(key);
    }
};

// Plain C strings let the table be written as literals. The long-value case points into the
// namespace-scope strings below, whose c_str stays valid for the whole run.
struct ReadCase {
    const char* what;
    const char* fileText;
    const char* key;
    const char* expected;
};
// Test names show the case by what it tries, never as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

// Combining the fixture with WithParamInterface gives every parameter its own folder and parser.
class ReadSettingsCases : public ReadSettings,
                          public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadSettingsCases, ReadsTheValueAFileGives) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(readFrom(c.fileText, c.key), c.expected) << c.what;
}

// 3000 characters written as xmpFileName under [XMP], against 2047 read back: everything past the
// 2047th character is dropped.
const std::string kLong(3000, 'x');
const std::string kLongFile = "[XMP]\nxmpFileName=" + kLong + "\n";
const std::string kLongRead(2047, 'x');

// A key in the wrong section or before any section keeps its default ("0" for maxWidth). A line
// starting with ';' is a comment, while '#' starts a value. A repeated key or section keeps its
// first value.
INSTANTIATE_TEST_SUITE_P(
    FileForms, ReadSettingsCases,
    ::testing::Values(
        ReadCase{"plain", "[Resize]\nmaxWidth=1600\n", "maxWidth", "1600"},
        ReadCase{"section and key in other cases", "[rESIZE]\nMAXWIDTH=1600\n", "maxWidth", "1600"},
        ReadCase{"other keys keep their defaults", "[Resize]\nmaxWidth=1600\n", "maxHeight", "0"},
        ReadCase{"key in the wrong section", "[Crop]\nmaxWidth=1600\n", "maxWidth", "0"},
        ReadCase{"key before any section", "maxWidth=1600\n[Resize]\n", "maxWidth", "0"},
        ReadCase{"blanks around the value", "[ColorCorrection]\nautoWB =   FALSE  \n", "autoWB", "FALSE"},
        ReadCase{"tabs around the value", "[ColorCorrection]\nautoWB=\tFALSE\t\n", "autoWB", "FALSE"},
        ReadCase{"one pair of quotes stripped", "[Watermark]\nwatermarkImage=\"/a b/w.png\"\n",
                 "watermarkImage", "/a b/w.png"},
        ReadCase{"value after the first equals sign", "[Watermark]\nwatermarkImage=a=b\n",
                 "watermarkImage", "a=b"},
        ReadCase{"a leading # is a value, not a comment",
                 "[ColorGradingColor1]\ncolorgradingc1color=#FF102030\n", "colorgradingc1color",
                 "#FF102030"},
        ReadCase{"semicolon lines are comments", "[ColorCorrection]\n;autoWB=FALSE\n", "autoWB", "TRUE"},
        ReadCase{"present empty value", "[Watermark]\nwatermarkPos=\n", "watermarkPos", ""},
        ReadCase{"present blank value", "[Watermark]\nwatermarkPos=   \n", "watermarkPos", ""},
        ReadCase{"UTF-8 byte-order mark skipped", "\xEF\xBB\xBF[ColorCorrection]\r\nautoWB=FALSE\r\n",
                 "autoWB", "FALSE"},
        ReadCase{"CR LF line ends", "[Resize]\r\nscale=50\r\nxsize=10\r\n", "xsize", "10"},
        ReadCase{"lone CR line ends", "[Resize]\rscale=50\rxsize=10\r", "xsize", "10"},
        ReadCase{"no line end after the last line", "[Resize]\nxsize=10", "xsize", "10"},
        ReadCase{"first of two keys wins", "[Resize]\nxsize=10\nxsize=20\n", "xsize", "10"},
        ReadCase{"first of two sections wins", "[Resize]\nxsize=10\n[Resize]\nxsize=20\n", "xsize", "10"},
        ReadCase{"UTF-8 text passes through", "[Watermark]\nwatermarkImage=/fotos/\xC3\xA4.png\n",
                 "watermarkImage", "/fotos/\xC3\xA4.png"},
        ReadCase{"unknown sections ignored", "[Glimora]\nautoWB=FALSE\n[ColorCorrection]\nautoWB=0\n",
                 "autoWB", "0"},
        ReadCase{"long values are cut to 2047 characters", kLongFile.c_str(), "xmpFileName",
                 kLongRead.c_str()}));

// A missing file is no error. findindex still gets one entry per table key, and every readvalue
// gives that record's defaultValue.
TEST_F(ReadSettings, MissingFileGivesEveryDefault) {
    parser.readSettings(dir.file("absent.ini"));
    ASSERT_EQ(parser.findindex.size(), parser.adjustments.size());
    for (const auto& key : parser.adjustments)
        EXPECT_EQ(parser.readvalue(key.name), key.defaultValue) << key.name;
}

// An empty file leaves these keys at their defaults. The exact strings are fixed here, so changing
// one of these defaults in the table fails this test.
TEST_F(ReadSettings, DefaultsOfKeysOtherProgramsRelyOn) {
    parser.readSettings(dir.write("empty.ini", ""));
    EXPECT_EQ(parser.readvalue("colorgradingc3color"), "#FF1E6D00");
    EXPECT_EQ(parser.readvalue("watermarkTile"), "0");
    EXPECT_EQ(parser.readvalue("dpiselect"), "ALL");
    EXPECT_EQ(parser.readvalue("reconstruct_dark_percentile"), "1.0");
    EXPECT_EQ(parser.readvalue("bwred"), "21");
    EXPECT_EQ(parser.readvalue("bwgreen"), "71");
    EXPECT_EQ(parser.readvalue("bwblue"), "8");
    EXPECT_EQ(parser.readvalue("curvesfile"), "");
}

// This list must follow the keys the engine program reads. Checking each name on its own makes a
// failure name the key that is missing.
TEST_F(ReadSettings, EveryKeyTheEngineProgramReadsIsInTheTable) {
    // readvalue throws on unknown names, so one misspelt key here would
    // fail every run of the engine program.
    const char* const programKeys[] = {
        "autoWB", "autoExposure", "DoDynamicsEnhancement", "automaticLuminosity",
        "colorCastRemove", "ExposureBoost", "DynamicsLevel", "DynamicsBlur", "DynamicsContrast",
        "colorCastRemoveLevel", "intensity", "eq1", "eq2", "eq3", "eq4", "eq5", "eq6", "eq7",
        "eq8", "eq9", "eq10", "exposure", "contrast", "colorgradingenabled", "colorgradinglevel",
        "colorgradingmode", "colorgradingbenabled", "colorgradingblevel", "colorgradingbmode",
        "colorgradingwenabled", "colorgradingwlevel", "colorgradingwmode",
        "colorgradingc1enabled", "colorgradingc1level", "colorgradingc1mode",
        "colorgradingc1color", "colorgradingc2enabled", "colorgradingc2level",
        "colorgradingc2mode", "colorgradingc2color", "colorgradingc3enabled",
        "colorgradingc3level", "colorgradingc3mode", "colorgradingc3color", "reconstruct_dark",
        "reconstruct_dark_manual_level", "reconstruct_light", "reconstruct_light_manual_level",
        "auto_reconstruct_dark", "reconstruct_dark_percentile", "auto_reconstruct_light",
        "reconstruct_light_percentile", "avoid_highlights_clipping_enabled",
        "avoid_highlights_clipping_area_start", "avoid_highlights_clipping_area_stop",
        "avoid_highlights_clipping_tolerance", "avoid_highlights_clipping_correction",
        "selectiveColorAdjustmentSkinEnabled", "selectiveColorAdjustmentGreenEnabled",
        "selectiveColorAdjustmentBlueEnabled", "usecurves", "curvesfile", "curveslevel",
        "curvesblending", "useBoostColors", "boostColorsIntensitety", "bwconvert", "bwred",
        "bwgreen", "bwblue", "bwcontrast", "addWatermark", "watermarkImage", "watermarkPos",
        "watermarkScale", "watermarkOpacity", "watermarkTile", "useAddLabel", "dpi", "scale",
        "xsize", "ysize", "maxHeight", "maxWidth", "portraitHeight", "landscapeWidth",
        "dpiselect", "autoRotate", "angle", "strAngle", "horizontal", "vertical", "cropx",
        "cropy", "deNoiseAmount", "sharpness", "softness", "usmAmount", "usmRadius",
        "usmThreshold", "mbEnabled", "mbAngle", "mbDistance", "tiffcompression", "jpegquality",
        "jpegoptimized", "jpegprogressive", "xmpFileName", "iccprofile", "renderingIntent",
        "useBlackPoint", "setCanvasSize"};
    // An empty file is enough, since a table key is found whether or not the file set it.
    parser.readSettings(dir.write("empty.ini", ""));
    for (const char* key : programKeys) EXPECT_NO_THROW(parser.readvalue(key)) << key;
}

// The second file does not set maxWidth, yet maxWidth reads "0" afterwards. So readSettings starts
// again from the defaults instead of merging.
TEST_F(ReadSettings, ASecondReadReplacesTheFirst) {
    parser.readSettings(dir.write("a.ini", "[Resize]\nmaxWidth=1600\n"));
    parser.readSettings(dir.write("b.ini", "[Resize]\nmaxHeight=900\n"));
    EXPECT_EQ(parser.readvalue("maxWidth"), "0");
    EXPECT_EQ(parser.readvalue("maxHeight"), "900");
    // Still one entry per key, not two: the index is rebuilt, not appended to.
    EXPECT_EQ(parser.findindex.size(), parser.adjustments.size());
}

// Entries are upper-cased names in table order. Index 66 holds DoDynamicsEnhancement, so adding or
// removing a key ahead of it moves it and fails this check.
TEST_F(ReadSettings, FindIndexHoldsUpperCaseNamesInTableOrder) {
    parser.readSettings(dir.file("absent.ini"));
    ASSERT_EQ(parser.findindex.size(), 119u);
    EXPECT_EQ(parser.findindex.front(), "AUTOWB");
    EXPECT_EQ(parser.findindex[66], "DODYNAMICSENHANCEMENT");
    EXPECT_EQ(parser.findindex.back(), "SETCANVASSIZE");
}

// --- readvalue -------------------------------------------------------------

TEST_F(ReadSettings, ReadvalueIgnoresCase) {
    // The file spells the key in mixed case, and all three spellings asked for below find the same
    // value.
    parser.readSettings(dir.write("s.ini", "[DynamicsEnhancement]\nDynamicsContrast=FLAT\n"));
    EXPECT_EQ(parser.readvalue("DynamicsContrast"), "FLAT");
    EXPECT_EQ(parser.readvalue("dynamicscontrast"), "FLAT");
    EXPECT_EQ(parser.readvalue("DYNAMICSCONTRAST"), "FLAT");
}

// Both a near-miss name and the empty string throw EListError instead of returning a default.
TEST_F(ReadSettings, ReadvalueOfAnUnknownNameThrows) {
    parser.readSettings(dir.file("absent.ini"));
    EXPECT_THROW(parser.readvalue("autoWhiteBalance"), engine::EListError);
    EXPECT_THROW(parser.readvalue(""), engine::EListError);
}

// A parser that has read no file throws EListError even for a key that is in the table.
TEST(Readvalue, BeforeReadSettingsThrows) {
    const TConfigParser parser;
    // The try/catch, rather than EXPECT_THROW, lets the test look at the message, which must
    // contain the name asked for.
    try {
        parser.readvalue("autoWB");
        FAIL() << "expected a failure";
    } catch (const engine::EListError& e) {
        EXPECT_NE(std::string(e.what()).find("autoWB"), std::string::npos) << e.what();
    }
}

}  // namespace
