/*
 * Checks workflowFileBytes, which turns a snapshot into a CRLF key file, against the two golden
 * states and against single changes made to a default snapshot, and checks that createNewFile
 * refuses to reuse or follow a name. Most tests build the default state, change one field and read
 * one line back with lineOf, so they rely on the golden defaults. The existence predicate passed
 * to the writer decides how a missing file is written, and unusable text is rejected by an
 * exception rather than written.
 */
#include "app/core/workflowWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDir.h"
#include "workflowGolden.h"

namespace glimora {
namespace {

using glimoratest::crlfLines;

// Ends in '/', since the writer joins profile names to it directly.
const std::string programFolder = "/opt/vantorell/bin/";
// A path with a space; the golden line carries it unquoted.
const std::string watermark = "/data/marks/logo mark.png";

TEST(WorkflowWriter, TheStateAfterTheFirstPhotoGivesTheGoldenFile) {
    const std::string bytes = workflowFileBytes(glimoratest::defaultState(programFolder), glimoratest::anyFileExists);
    EXPECT_EQ(bytes, crlfLines(glimoratest::defaultStateLines()));
}

TEST(WorkflowWriter, AStateUsingEveryToolGivesTheGoldenFile) {
    const std::string bytes =
        workflowFileBytes(glimoratest::fullState(programFolder, watermark), glimoratest::anyFileExists);
    EXPECT_EQ(bytes, crlfLines(glimoratest::fullStateLines(programFolder, watermark)));
}

// Matching only after a CRLF means the file's first line cannot match, and a key that ends another
// key (reconstruct_dark within auto_reconstruct_dark) does not either. For
// "\r\njpegquality=90\r\n" it returns "jpegquality=90"; "<absent>" tells a missing line apart from
// an empty value.
std::string lineOf(const std::string& bytes, const std::string& key) {
    const size_t at = bytes.find("\r\n" + key + "=");
    if (at == std::string::npos) return "<absent>";
    const size_t start = at + 2;
    return bytes.substr(start, bytes.find("\r\n", start) - start);
}

// The editor corrects with the manual reconstruction of dark and light
// colours whenever the automatic exposure acts; a batch gets it through
// these keys, at the levels the editor uses.
TEST(WorkflowWriter, TheManualReconstructionKeysComeWithTheAutomaticExposure) {
    // The manual block must appear whole and in this order, directly followed by the automatic
    // section's header.
    const std::string manual =
        "[reconstructdarklightcolors]\r\nreconstruct_dark=TRUE\r\nreconstruct_light=TRUE\r\n"
        "reconstruct_light_manual_level=15\r\nreconstruct_dark_manual_level=15\r\n"
        "[autoreconstructdarklightcolors]\r\n";
    struct Case {
        bool automaticExposure;
        int intensity;
        bool written;
    };
    // The manual keys are written only when automatic exposure is on and intensity is above 0.
    for (const Case& c : {Case{true, 75, true}, Case{true, 1, true}, Case{false, 75, false},
                          // Intensity 0 switches every automatic step off in the editor.
                          Case{true, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.automaticExposure) + " at " + std::to_string(c.intensity));
        TworkflowSnapshot s = glimoratest::defaultState(programFolder);
        s.r.automaticExposure = c.automaticExposure;
        s.r.intensity = c.intensity;
        const std::string bytes = workflowFileBytes(s, glimoratest::anyFileExists);
        EXPECT_EQ(bytes.find(manual) != std::string::npos, c.written) << bytes;
        // The leading "\n" keeps auto_reconstruct_dark= from counting as a manual key.
        EXPECT_EQ(bytes.find("\nreconstruct_dark=") != std::string::npos, c.written) << bytes;
        // The automatic section is always written; its value mirrors automaticExposure.
        EXPECT_NE(bytes.find("auto_reconstruct_dark=" + std::string(c.automaticExposure ? "TRUE" : "FALSE")),
                  std::string::npos);
    }
}

TEST(WorkflowWriter, ColourManagementProfileAndIntentFollowTheControls) {
    struct Case {
        bool sRGB;
        bool blackPoint;
        BlackPreservation preservation;
        std::string intent;
        bool profileExists;
        std::string profileLine;
        std::string intentLine;
        bool blackPointLine;
    };
    const std::string own = "/home/u/profiles/Wide Gamut.icc";
    // sRGB with black ink takes the no-black-scaling profile from the program folder, and the
    // intent gains " BLACK INK"; a non-sRGB target takes its own profile; a missing own profile
    // leaves "iccprofile=" empty; useBlackPoint appears only with the box checked.
    const Case cases[] = {
        {true, false, BlackPreservation::BlackInk, "SATURATION", true,
         "iccprofile=" + programFolder + "sRGB_IEC61966-2-1_no_black_scaling.icc", "renderingIntent=SATURATION BLACK INK",
         false},
        {false, false, BlackPreservation::Disabled, "ABSOLUTE COLORIMETRIC", true, "iccprofile=" + own,
         "renderingIntent=ABSOLUTE COLORIMETRIC", false},
        // A chosen profile that has gone: the line stays, without a value.
        {false, true, BlackPreservation::BlackPlane, "RELATIVE COLORIMETRIC", false, "iccprofile=",
         "renderingIntent=RELATIVE COLORIMETRIC BLACK PLANE", true},
    };
    for (const auto& c : cases) {
        TworkflowSnapshot s = glimoratest::defaultState(programFolder);
        s.useCMS = true;
        s.controls.targetIsSRGB = c.sRGB;
        s.controls.blackPointBox = c.blackPoint;
        s.controls.blackPreservation = c.preservation;
        s.renderingIntent = c.intent;
        // The own profile is set in every case, but only the non-sRGB cases expect it in the file.
        s.outputICCprofileFile = own;
        // The predicate gives the same existence answer for every path it is asked about.
        const std::string bytes = workflowFileBytes(s, [&](const std::string&) { return c.profileExists; });
        EXPECT_EQ(lineOf(bytes, "iccprofile"), c.profileLine);
        EXPECT_EQ(lineOf(bytes, "renderingIntent"), c.intentLine);
        EXPECT_EQ(lineOf(bytes, "useBlackPoint"), c.blackPointLine ? "useBlackPoint=TRUE" : "<absent>");
        EXPECT_EQ(lineOf(bytes, "useSrgb"), c.sRGB ? "useSrgb=TRUE" : "<absent>");
    }
}

TEST(WorkflowWriter, ZeroAnglesWriteNoRotateSectionsAndResizeWithoutResolutionWritesNoResolution) {
    TworkflowSnapshot s = glimoratest::defaultState(programFolder);
    s.r.resize = true;
    // A dpi of 0 leaves out [Resolution], so [Flip] follows the resize line directly; zero angles
    // leave out both rotation sections.
    s.r.xSize = 800;
    s.r.dpi = 0;
    const std::string bytes = workflowFileBytes(s, glimoratest::anyFileExists);
    EXPECT_NE(bytes.find("[Resize]\r\nxsize=800\r\n[Flip]\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("[Resolution]"), std::string::npos);
    EXPECT_EQ(bytes.find("[Rotate]"), std::string::npos);
    EXPECT_EQ(bytes.find("[Straighten]"), std::string::npos);
}

TEST(WorkflowWriter, TheQualityGoesInAsTheBoxNumber) {
    TworkflowSnapshot s = glimoratest::defaultState(programFolder);
    // Blanks and the leading zero go, leaving 90; "9,5" is not a whole number and throws
    // EConvertError.
    s.controls.qualityBoxText = " 090 ";
    EXPECT_EQ(lineOf(workflowFileBytes(s, glimoratest::anyFileExists), "jpegquality"), "jpegquality=90");
    s.controls.qualityBoxText = "9,5";
    EXPECT_THROW(workflowFileBytes(s, glimoratest::anyFileExists), rtl::EConvertError);
}

TEST(WorkflowWriter, AValueWithALineBreakOrNulIsRefused) {
    // The explicit length 9 keeps the NUL inside the string; without it the literal would end at
    // "/out/a".
    const std::string unsafe[] = {"/out/a\nb/", "/out/a\rb/", std::string("/out/a\0b/", 9)};
    for (const auto& folder : unsafe) {
        TworkflowSnapshot s = glimoratest::defaultState(programFolder);
        s.controls.inputFolderChoice = false;
        s.controls.folderBoxText = folder;
        EXPECT_THROW(workflowFileBytes(s, glimoratest::anyFileExists), EunsafeText);
        // The same break placed in the watermark path, which fullState writes into watermarkImage,
        // must be refused there too.
        TworkflowSnapshot w = glimoratest::fullState(programFolder, "/marks/x" + folder);
        EXPECT_THROW(workflowFileBytes(w, glimoratest::anyFileExists), EunsafeText);
    }
}

TEST(NewFile, IsCreatedPrivateAndNeverReplacesOrFollowsAnExistingName) {
    testsupport::TempDir dir;
    const std::string path = dir.file("a.ini");
    // Created with mode 0600, which the stat check below reads back.
    createNewFile(path, "x\r\n", 0600);
    EXPECT_EQ(testsupport::readAll(path), "x\r\n");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A second create on an existing name throws EFCreateError and leaves the first contents in
    // place.
    EXPECT_THROW(createNewFile(path, "y", 0600), rtl::EFCreateError);
    EXPECT_EQ(testsupport::readAll(path), "x\r\n");
    const std::string victim = dir.write("victim", "keep");
    // A symlink to a file that exists: creating through it throws, and the target keeps its text,
    // so the link is neither followed nor replaced.
    ASSERT_EQ(::symlink(victim.c_str(), dir.file("link").c_str()), 0);
    EXPECT_THROW(createNewFile(dir.file("link"), "y", 0600), rtl::EFCreateError);
    EXPECT_EQ(testsupport::readAll(victim), "keep");
}

}  // namespace
}  // namespace glimora
