/*
 * Tests buildSaveRequest, which turns the dialog's controls, the output adjustments, the photo
 * path, a default name, an optional user profile and the program folder into a TsaveRequest. The
 * request holds the output path, whether to ask before overwriting, whether a chosen profile is
 * missing, and an ordered key/value list. The call also writes into the ToutputAdjustments it is
 * given, so tests check both the request and those adjustments afterwards. Path cases build real
 * files and links in a TempDir, because asking depends on the output reaching a photo's file.
 * Colour cases share a fixture whose values from the fifth entry on are the colour part.
 */
#include "app/core/outputAdjustmentsValuesU.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace glimora {
namespace {

using testsupport::TempDir;
using Values = std::vector<std::pair<std::string, std::string>>;

// Shipped sRGB profile paths are expected as plain concatenation onto this folder, so it keeps its
// trailing slash.
const std::string programFolder = "/opt/vantorell/bin/";

// Only the folder and name boxes are set; every other control keeps the default that the first
// test pins down: a .jpg extension, quality 95, no optimising or progressive, LZW.
ToutputControls controlsFor(const std::string& folder, const std::string& name) {
    ToutputControls controls;
    controls.folderBoxText = folder;
    controls.nameBoxText = name;
    return controls;
}

// Wraps buildSaveRequest with IMG_1_vt as the default name and no user profile unless one is
// given; outputs is a by-value copy, so changes the call makes to it are dropped.
TsaveRequest requestFor(const ToutputControls& controls, const std::string& photo, ToutputAdjustments outputs = {},
                        const std::string& userProfile = "") {
    return buildSaveRequest(controls, outputs, photo, "IMG_1_vt", userProfile, programFolder);
}

TEST(SaveRequest, DefaultsGiveTheVtNameBesideThePhotoWithoutAQuestion) {
    ToutputAdjustments outputs;
    const TsaveRequest request =
        buildSaveRequest(controlsFor("/p/", "IMG_1_vt"), outputs, "/p/IMG_1.jpg", "IMG_1_vt", "", programFolder);
    // The output path is folder box text, then name box text, then the extension label: "/p/" +
    // "IMG_1_vt" + ".jpg".
    EXPECT_EQ(request.outputfile, "/p/IMG_1_vt.jpg");
    // The same output path is written back into the adjustments that were passed in.
    EXPECT_EQ(outputs.outputfile, "/p/IMG_1_vt.jpg");
    EXPECT_FALSE(request.askOverwrite);
    EXPECT_FALSE(request.profileMissing);
    // Values come in a fixed order; with colour management off, the list ends with an empty
    // iccprofile.
    EXPECT_EQ(request.values, (Values{{"jpegquality", "95"},
                                      {"jpegoptimized", "FALSE"},
                                      {"jpegprogressive", "FALSE"},
                                      {"tiffcompression", "LZW"},
                                      {"iccprofile", ""}}));
}

TEST(SaveRequest, AnEmptyNameBoxIsRefilledWithTheDefaultName) {
    // An empty name box falls back to the default name, which also goes back into the box text, so
    // the folder "/out/" gives "/out/IMG_1_vt.jpg".
    const TsaveRequest request = requestFor(controlsFor("/out/", ""), "/p/IMG_1.jpg");
    EXPECT_EQ(request.nameBoxText, "IMG_1_vt");
    EXPECT_EQ(request.outputfile, "/out/IMG_1_vt.jpg");
}

TEST(SaveRequest, OutputOptionsComeFromTheControls) {
    ToutputControls controls = controlsFor("/p/", "x");
    // The extension label replaces .jpg, so the output path ends in .tif while the JPEG values are
    // still filled from the controls.
    controls.extensionLabel = ".tif";
    controls.qualityBoxText = "80";
    controls.optimized = true;
    controls.progressive = true;
    const struct {
        TiffCompressionChoice choice;
        const char* text;
    } tiffCases[] = {{TiffCompressionChoice::None, "FALSE"},
                     {TiffCompressionChoice::LZW, "LZW"},
                     {TiffCompressionChoice::RLE, "RLE"}};
    for (const auto& c : tiffCases) {
        controls.tiffCompression = c.choice;
        const TsaveRequest request = requestFor(controls, "/p/IMG_1.jpg");
        EXPECT_EQ(request.outputfile, "/p/x.tif");
        // JPEG options are sent even for a TIFF output, and the two switches are spelt TRUE and
        // FALSE.
        EXPECT_EQ(request.values, (Values{{"jpegquality", "80"},
                                          {"jpegoptimized", "TRUE"},
                                          {"jpegprogressive", "TRUE"},
                                          {"tiffcompression", c.text},
                                          {"iccprofile", ""}}));
        // The key text for each compression choice is the same text the request sends; None is
        // spelt FALSE.
        EXPECT_EQ(tiffCompressionKeyText(c.choice), c.text);
    }
}

TEST(SaveRequest, ThePhotoItselfUnderAnySpellingAsksFirst) {
    TempDir dir{"saverequest"};
    const std::string photo = dir.write("IMG_1.jpg", "photo");
    dir.write("other.jpg", "another photo");
    // A folder link and a file link give the photo's own file other spellings to be reached by.
    std::filesystem::create_directory_symlink(dir.path(), dir.file("linked"));
    std::filesystem::create_symlink(photo, dir.file("alias.jpg"));
    const struct {
        std::string folder, name;
        bool ask;
    } cases[] = {
        {dir.path() + "/", "IMG_1", true},
        {dir.path() + "/", "img_1", true},  // the same text in other letters
        {dir.path() + "/./", "IMG_1", true},
        {dir.path() + "//", "IMG_1", true},
        {dir.file("linked") + "/", "IMG_1", true},
        {dir.path() + "/", "alias", true},
        {dir.path() + "/", "other", false},  // another existing file is replaced without a question
        {dir.path() + "/", "IMG_1_vt", false},
    };
    // Asking depends on whether the output reaches the photo being edited: other letter case,
    // "./", a doubled slash, a linked folder and a file link all do. Another existing file and the
    // default _vt name do not ask.
    for (const auto& c : cases)
        EXPECT_EQ(requestFor(controlsFor(c.folder, c.name), photo).askOverwrite, c.ask) << c.folder << c.name;
}

TEST(SaveRequest, AnyPhotoOfTheListUnderAnySpellingIsReplacedOnlyAfterAQuestion) {
    TempDir dir{"saverequest"};
    const std::string a = dir.write("a.jpg", "photo a"), b = dir.write("b.jpg", "photo b");
    dir.write("other.jpg", "no photo of the list");
    // alias.jpg is a link to b.jpg, which is a listed photo.
    std::filesystem::create_symlink(b, dir.file("alias.jpg"));
    // A ".." after a linked folder leads to the parent of the link's target.
    std::filesystem::create_directories(dir.file("sub/deep"));
    const std::string c = dir.write("sub/c.jpg", "photo c");
    // The link target is relative, so dirlink resolves to sub/deep. Then dirlink/../c.jpg is
    // sub/c.jpg, which is listed, while dirlink/../a.jpg is sub/a.jpg, which is not.
    std::filesystem::create_directory_symlink("sub/deep", dir.file("dirlink"));
    const std::vector<std::string> listed = {a, b, c};
    const struct {
        std::string output;
        bool replaces;
    } cases[] = {
        {b, true},
        {dir.file("B.JPG"), true},
        {dir.path() + "/./b.jpg", true},
        {dir.file("alias.jpg"), true},
        {a, true},
        {dir.file("other.jpg"), false},
        {dir.file("a_vt.jpg"), false},
        {dir.file("dirlink/../c.jpg"), true},
        {dir.file("dirlink/../a.jpg"), false},
    };
    // B.JPG matches b.jpg by letter case alone, like the outputs in the test above.
    for (const auto& k : cases) EXPECT_EQ(outputReplacesAnyPhoto(listed, k.output), k.replaces) << k.output;
    // With no listed photos, no output counts as replacing one.
    EXPECT_FALSE(outputReplacesAnyPhoto({}, b));
}

TEST(SaveRequest, LetterCaseAloneAsksEvenForFilesThatDoNotExist) {
    // Neither path exists, yet IMG_1 plus .jpg in /p/ differs from IMG_1.JPG only in case and
    // still asks; the same name in /q/ does not.
    EXPECT_TRUE(requestFor(controlsFor("/p/", "IMG_1"), "/p/IMG_1.JPG").askOverwrite);
    EXPECT_FALSE(requestFor(controlsFor("/q/", "IMG_1"), "/p/IMG_1.JPG").askOverwrite);
}

class ColourManagedSave : public testing::Test {
protected:
    // Each test starts with colour management on and the default name in /p/.
    ColourManagedSave() {
        outputs.useCMS = true;
        controls = controlsFor("/p/", "IMG_1_vt");
    }
    TsaveRequest save(const std::string& userProfile = "") {
        return buildSaveRequest(controls, outputs, "/p/IMG_1.jpg", "IMG_1_vt", userProfile, programFolder);
    }
    // Skips the four JPEG and TIFF entries; what remains starts with iccprofile.
    static Values colourValues(const TsaveRequest& request) { return Values(request.values.begin() + 4, request.values.end()); }
    ToutputAdjustments outputs;
    ToutputControls controls;
};

TEST_F(ColourManagedSave, SRGBTargetUsesTheShippedProfiles) {
    controls.blackPointBox = true;
    // With the sRGB target and black point compensation on, the shipped black-scaled profile is
    // chosen, and TRUE goes both to the values and to the adjustments.
    TsaveRequest request = save();
    EXPECT_EQ(colourValues(request),
              (Values{{"iccprofile", programFolder + "sRGB_IEC61966-2-1_black_scaled.icc"},
                      {"renderingIntent", "PERCEPTUAL BLACK PLANE"},
                      {"useBlackPoint", "TRUE"}}));
    EXPECT_TRUE(outputs.blackPointCompensation);
    EXPECT_EQ(outputs.iccprofile, programFolder + "sRGB_IEC61966-2-1_black_scaled.icc");

    // Turning the box off switches to the no-black-scaling profile; the intent still carries BLACK
    // PLANE from the default black preservation.
    controls.blackPointBox = false;
    request = save();
    EXPECT_EQ(colourValues(request),
              (Values{{"iccprofile", programFolder + "sRGB_IEC61966-2-1_no_black_scaling.icc"},
                      {"renderingIntent", "PERCEPTUAL BLACK PLANE"},
                      {"useBlackPoint", "FALSE"}}));
}

TEST_F(ColourManagedSave, IntentCarriesTheBlackPreservation) {
    outputs.renderingIntent = "SATURATION";
    // The intent text gets " BLACK PLANE" or " BLACK INK" appended according to the preservation,
    // and nothing when that is Disabled.
    const std::pair<BlackPreservation, const char*> cases[] = {
        {BlackPreservation::BlackPlane, "SATURATION BLACK PLANE"},
        {BlackPreservation::BlackInk, "SATURATION BLACK INK"},
        {BlackPreservation::Disabled, "SATURATION"},
    };
    for (const auto& [preservation, intent] : cases) {
        controls.blackPreservation = preservation;
        // Index 1 of the colour part is the renderingIntent pair.
        EXPECT_EQ(colourValues(save())[1], (std::pair<std::string, std::string>{"renderingIntent", intent}));
    }
}

TEST_F(ColourManagedSave, AUserProfileIsUsedWhileItExists) {
    TempDir dir{"userprofile"};
    const std::string profile = dir.write("mine.icc", "profile");
    // With a target other than sRGB, the user profile path is used as given as long as the file
    // exists.
    controls.targetIsSRGB = false;
    const TsaveRequest request = save(profile);
    EXPECT_EQ(colourValues(request)[0], (std::pair<std::string, std::string>{"iccprofile", profile}));
    EXPECT_FALSE(request.profileMissing);
}

TEST_F(ColourManagedSave, AMissingUserProfileSkipsConversionForThisSaveOnly) {
    TempDir dir{"userprofile"};
    const std::string profile = dir.file("mine.icc");
    controls.targetIsSRGB = false;
    // The profile file was never written, so profileMissing is set and the colour part falls back
    // to an empty profile with useBlackPoint FALSE.
    const TsaveRequest missing = save(profile);
    EXPECT_TRUE(missing.profileMissing);
    EXPECT_EQ(colourValues(missing), (Values{{"iccprofile", ""},
                                             {"renderingIntent", "PERCEPTUAL BLACK PLANE"},
                                             {"useBlackPoint", "FALSE"}}));
    EXPECT_TRUE(outputs.useCMS);  // the switch keeps its state

    // Once the file exists, the next save uses it; the missing state belonged to that one save.
    testsupport::writeFile(profile, "profile");
    const TsaveRequest found = save(profile);
    EXPECT_FALSE(found.profileMissing);
    EXPECT_EQ(colourValues(found)[0].second, profile);
}

TEST_F(ColourManagedSave, SwitchedOffSendsOnlyAnEmptyProfile) {
    outputs.useCMS = false;
    controls.blackPointBox = true;
    // With colour management off, only an empty iccprofile follows, and black point compensation
    // is cleared in the adjustments although the box is on.
    const TsaveRequest request = save();
    EXPECT_EQ(colourValues(request), (Values{{"iccprofile", ""}}));
    EXPECT_FALSE(outputs.blackPointCompensation);
}

}  // namespace
}  // namespace glimora
