/*
 * Tests the rules behind the output controls. They cover which options page an extension shows and
 * which part of a name is selected so that typing keeps the _vt ending. They also cover how
 * choosing a rendering intent resets the black preservation, how the colour-management switch
 * changes the format, and which folder is searched for colour profiles.
 */
#include "app/core/outputOptionRules.h"

#include <gtest/gtest.h>

#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

TEST(OutputFormatPage, EachExtensionShowsItsPage) {
    EXPECT_EQ(outputFormatPage(".jpg"), ToutputFormatPage::JpegOptions);
    EXPECT_EQ(outputFormatPage(".tif"), ToutputFormatPage::TiffCompression);
    EXPECT_EQ(outputFormatPage(".psd"), ToutputFormatPage::PsdNote);
    EXPECT_EQ(outputFormatPage(".png"), ToutputFormatPage::Empty);
    EXPECT_EQ(outputFormatPage(".bmp"), ToutputFormatPage::Empty);
    // Only the exact lower-case dotted labels map to a page; any other text gives no page at all,
    // which differs from the Empty page that .png and .bmp get.
    for (const char* other : {".JPG", "jpg", ".tiff", ""}) EXPECT_FALSE(outputFormatPage(other)) << other;
}

TEST(PostfixKeepingSelection, SelectsAllButTheLastThreeCharacters) {
    const auto holiday = postfixKeepingSelection("holiday_vt");
    ASSERT_TRUE(holiday);
    EXPECT_EQ(holiday->start, 0);
    // holiday_vt has ten characters, so a selection from 0 with length 7 leaves the trailing _vt
    // outside it.
    EXPECT_EQ(holiday->length, 7);
    // "_vt" anywhere: still the last three characters are kept.
    EXPECT_EQ(postfixKeepingSelection("a_vt_copy")->length, 6);
    EXPECT_EQ(postfixKeepingSelection("_vt")->length, 0);
    // Characters, not bytes.
    EXPECT_EQ(postfixKeepingSelection(QString::fromUtf8("Åsa_vt"))->length, 3);
    // The name must end in lower-case _vt; otherwise nothing is returned.
    EXPECT_FALSE(postfixKeepingSelection("holiday_VT"));
    EXPECT_FALSE(postfixKeepingSelection("holiday"));
    EXPECT_FALSE(postfixKeepingSelection(""));
}

TEST(RenderingIntent, AbsoluteColorimetricAllowsNoBlackChoice) {
    ToutputAdjustments outputs;
    ToutputControls controls;
    controls.blackPreservation = BlackPreservation::BlackInk;
    chooseRenderingIntent(TrenderingIntent::AbsoluteColorimetric, outputs, controls);
    EXPECT_EQ(outputs.renderingIntent, "ABSOLUTE COLORIMETRIC");
    // Absolute colorimetric forces the preservation to Disabled and disables the black choices,
    // whatever was chosen before.
    EXPECT_EQ(controls.blackPreservation, BlackPreservation::Disabled);
    EXPECT_FALSE(intentChoice(TrenderingIntent::AbsoluteColorimetric).blackChoicesEnabled);

    const std::pair<TrenderingIntent, const char*> others[] = {
        {TrenderingIntent::Perceptual, "PERCEPTUAL"},
        {TrenderingIntent::RelativeColorimetric, "RELATIVE COLORIMETRIC"},
        {TrenderingIntent::Saturation, "SATURATION"},
    };
    for (auto [intent, text] : others) {
        controls.blackPreservation = BlackPreservation::BlackInk;
        chooseRenderingIntent(intent, outputs, controls);
        EXPECT_EQ(outputs.renderingIntent, text);
        // Every other intent resets a BlackInk choice to BlackPlane and keeps the black choices
        // enabled.
        EXPECT_EQ(controls.blackPreservation, BlackPreservation::BlackPlane) << text;
        EXPECT_TRUE(intentChoice(intent).blackChoicesEnabled);
    }
}

TEST(IccSwitch, OnTurnsFormatsWithoutConversionIntoJpeg) {
    const std::pair<const char*, const char*> cases[] = {
        {".jpg", ".jpg"}, {".tif", ".tif"}, {".png", ".jpg"}, {".psd", ".jpg"}, {".bmp", ".jpg"}};
    for (auto [chosen, after] : cases) {
        ToutputAdjustments outputs;
        ToutputControls controls;
        controls.extensionLabel = chosen;
        // Turning the switch on changes any format other than .jpg and .tif to .jpg; turning it
        // off leaves the format that switching on produced.
        setIccSwitch(true, outputs, controls);
        EXPECT_TRUE(outputs.useCMS);
        EXPECT_EQ(controls.extensionLabel, after) << chosen;
        setIccSwitch(false, outputs, controls);
        EXPECT_FALSE(outputs.useCMS);
        EXPECT_EQ(controls.extensionLabel, after) << "switching off keeps the format";
    }
}

TEST(SystemColorFolder, FirstExistingCandidate) {
    testsupport::TempDir home("colorhome");
    testsupport::TempDir data("colordata");
    testsupport::EnvGuard homeVar("HOME", home.path());
    // Both variables point at empty temporary folders for the scope of the test, so no candidate
    // exists until one is created.
    testsupport::EnvGuard dataVar("XDG_DATA_HOME", data.path());
    std::filesystem::create_directories(home.path() + "/.local/share/icc");
    // Only the folder under HOME exists, so it is chosen.
    EXPECT_EQ(systemColorFolder(), home.path() + "/.local/share/icc");
    std::filesystem::create_directories(data.path() + "/icc");
    // Once the icc folder under XDG_DATA_HOME exists, it wins over the one under HOME.
    EXPECT_EQ(systemColorFolder(), data.path() + "/icc");
    // An empty XDG_DATA_HOME does not count as the current folder.
    testsupport::EnvGuard emptyData("XDG_DATA_HOME", "");
    EXPECT_EQ(systemColorFolder(), home.path() + "/.local/share/icc");
}

}  // namespace
}  // namespace glimora
