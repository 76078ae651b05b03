// The colour-management stand-ins: their command line, conversions to an
// output profile with the profile embedded, and the failures the engine
// relies on to try its fallbacks (JPEG: empty output; TIFF: none).
#include "platform/siblings/IccBinderOptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "helpers/HelperFunctions.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::identifyFormat;
using testsupport::runProgram;

TEST(IccBinderOptions, ReadsEveryFlagAndSkipsEmptyArguments) {
    const auto options = siblings::parseIccBinderOptions(
        {"-i", "cmyk.icc", "-o", "out.icc", "-t11", "", "-b", "-q85", "-e", "in.jpg", "out.jpg"});
    EXPECT_EQ(options.inputProfile, "cmyk.icc");
    EXPECT_EQ(options.outputProfile, "out.icc");
    EXPECT_EQ(options.intent, 11);
    EXPECT_TRUE(options.blackPointCompensation);
    EXPECT_EQ(options.quality, 85);
    EXPECT_TRUE(options.embedProfile);
    EXPECT_EQ(options.input, "in.jpg");
    EXPECT_EQ(options.output, "out.jpg");

    const auto plain = siblings::parseIccBinderOptions({"-o", "out.icc", "-t0", "", "", "-e", "a.tif", "b.tif"});
    EXPECT_FALSE(plain.blackPointCompensation);
    EXPECT_TRUE(plain.inputProfile.empty());
}

TEST(IccBinderOptions, RejectsMalformedLines) {
    const std::vector<std::vector<std::string>> bad = {
        {"-t0", "-e", "in.jpg", "out.jpg"},                    // no output profile
        {"-o", "p.icc", "-t0", "-e", "in.jpg"},                // one file
        {"-o", "p.icc", "-t0", "-e", "a", "b", "c"},           // three files
        {"-o", "p.icc", "-tx", "-e", "a", "b"},                // intent not a number
        {"-o", "p.icc", "-t16", "-e", "a", "b"},               // intent out of range
        {"-o", "p.icc", "-q0", "-e", "a", "b"},                // quality out of range
        {"-o", "p.icc", "-z", "-e", "a", "b"},                 // unknown switch
        {"-o"},                                                // profile missing
    };
    for (const auto& args : bad) EXPECT_THROW(siblings::parseIccBinderOptions(args), std::invalid_argument);
}

class IccBinder : public ::testing::Test {
protected:
    std::string profile(const std::string& name) const { return testsupport::programFolder() + "/" + name; }
    std::string srgbScaled() const { return profile("sRGB_IEC61966-2-1_black_scaled.icc"); }
    std::string genericCmyk() const { return profile("GenericCMYKProfile.icc"); }

    std::string makeImage(const std::string& name, const std::vector<std::string>& magick) {
        const std::string file = dir.file(name);
        std::vector<std::string> args = magick;
        args.push_back(file);
        EXPECT_EQ(runProgram("convert", args).status, 0);
        return file;
    }
    std::string pixel(const std::string& file, int x, int y) {
        return identifyFormat(file, "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]");
    }
    std::string profileDescription(const std::string& file) {
        return testsupport::exifTag(file, "-ICC_Profile:ProfileDescription");
    }

    testsupport::TempDir dir;
};

TEST_F(IccBinder, ShippedProfilesAreRgbAndCmykDeviceProfiles) {
    EXPECT_EQ(testsupport::exifTag(srgbScaled(), "-ColorSpaceData"), "RGB");
    EXPECT_EQ(testsupport::exifTag(profile("sRGB_IEC61966-2-1_no_black_scaling.icc"), "-ColorSpaceData"), "RGB");
    EXPECT_EQ(testsupport::exifTag(genericCmyk(), "-ColorSpaceData"), "CMYK");
    EXPECT_EQ(testsupport::exifTag(genericCmyk(), "-ProfileClass"), "Output Device Profile");
}

TEST_F(IccBinder, JpegToRgbProfileEmbedsItAndKeepsTheColours) {
    const std::string in = makeImage("in.jpg", {"-size", "64x48", "xc:#c03020", "-quality", "98"});
    const std::string out = dir.file("out.jpg");
    const auto run = runProgram("jpegiccbinder", {"-o", srgbScaled(), "-t0", "-b", "-q90", "-e", in, out});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(identifyFormat(out, "%m %w %h %[colorspace]"), "JPEG 64 48 sRGB");
    EXPECT_EQ(profileDescription(out), "sRGB IEC61966-2-1 black scaled");
    // sRGB to a close relative of sRGB: a strong red stays a strong red.
    const std::string red = pixel(out, 10, 10);
    EXPECT_EQ(red.rfind("srgb(", 0), 0u) << red;
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(red.c_str(), "srgb(%d,%d,%d)", &r, &g, &b), 3) << red;
    EXPECT_NEAR(r, 0xc0, 12);
    EXPECT_NEAR(g, 0x30, 12);
    EXPECT_NEAR(b, 0x20, 12);
}

TEST_F(IccBinder, RgbToCmykAndBackThroughTheGenericProfile) {
    const std::string in = makeImage("in.jpg", {"-size", "32x32", "xc:#2060c0", "-quality", "98"});
    const std::string cmyk = dir.file("cmyk.jpg");
    ASSERT_EQ(runProgram("jpegiccbinder", {"-o", genericCmyk(), "-t1", "-e", in, cmyk}).status, 0);
    EXPECT_EQ(identifyFormat(cmyk, "%[colorspace]"), "CMYK");

    const std::string back = dir.file("back.jpg");
    ASSERT_EQ(runProgram("jpegiccbinder", {"-o", srgbScaled(), "-t1", "-e", cmyk, back}).status, 0);
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(pixel(back, 5, 5).c_str(), "srgb(%d,%d,%d)", &r, &g, &b), 3);
    EXPECT_NEAR(r, 0x20, 16);
    EXPECT_NEAR(g, 0x60, 16);
    EXPECT_NEAR(b, 0xc0, 16);
}

TEST_F(IccBinder, JpegFailureLeavesAnEmptyOutput) {
    // CMYK data without a CMYK profile: the engine's cue to name one.
    const std::string cmyk = makeImage("cmyk.jpg", {"-size", "16x16", "xc:red", "-colorspace", "CMYK"});
    const std::string out = dir.file("out.jpg");
    EXPECT_EQ(runProgram("jpegiccbinder", {"-o", srgbScaled(), "-t0", "-q90", "-e", cmyk, out}).status, 1);
    EXPECT_EQ(helpers::FileSizeByName(out), 0);

    // Named as the input profile, the generic CMYK profile makes it work.
    ASSERT_EQ(runProgram("jpegiccbinder", {"-i", genericCmyk(), "-o", srgbScaled(), "-t0", "-q90", "-e", cmyk, out})
                  .status,
              0);
    EXPECT_EQ(identifyFormat(out, "%[colorspace]"), "sRGB");

    // RGB data with a CMYK input profile, and a file that is no JPEG.
    const std::string rgb = makeImage("rgb.jpg", {"-size", "16x16", "xc:red"});
    EXPECT_EQ(runProgram("jpegiccbinder", {"-i", genericCmyk(), "-o", srgbScaled(), "-t0", "-e", rgb, out}).status, 1);
    EXPECT_EQ(helpers::FileSizeByName(out), 0);
    const std::string text = dir.write("text.jpg", "no picture here");
    EXPECT_EQ(runProgram("jpegiccbinder", {"-o", srgbScaled(), "-t0", "-e", text, out}).status, 1);
    EXPECT_EQ(helpers::FileSizeByName(out), 0);
}

TEST_F(IccBinder, TiffKeepsDepthAndCompressionAndEmbedsTheProfile) {
    const std::string in =
        makeImage("in.tif", {"-size", "40x30", "gradient:red-blue", "-depth", "16", "-compress", "lzw"});
    const std::string out = dir.file("out.tif");
    ASSERT_EQ(runProgram("tifficcbinder", {"-o", genericCmyk(), "-t0", "-e", in, out}).status, 0);
    EXPECT_EQ(identifyFormat(out, "%w %h %z %[colorspace] %C"), "40 30 16 CMYK LZW");
    EXPECT_EQ(testsupport::exifTag(out, "-ICC_Profile:ColorSpaceData"), "CMYK");
}

TEST_F(IccBinder, TiffFailureLeavesNoOutput) {
    const std::string grey = makeImage("grey.tif", {"-size", "16x16", "xc:gray40", "-colorspace", "Gray"});
    const std::string out = dir.file("out.tif");
    EXPECT_EQ(runProgram("tifficcbinder", {"-i", srgbScaled(), "-o", srgbScaled(), "-t0", "-e", grey, out}).status,
              1);
    EXPECT_EQ(helpers::FileSizeByName(out), -1);

    // Grey without a profile is taken as sRGB-encoded grey.
    ASSERT_EQ(runProgram("tifficcbinder", {"-o", srgbScaled(), "-t0", "-e", grey, out}).status, 0);
    EXPECT_EQ(identifyFormat(out, "%[colorspace]"), "sRGB");
}

TEST_F(IccBinder, BadCommandLineChangesNothing) {
    const std::string in = makeImage("in.jpg", {"-size", "16x16", "xc:red"});
    const std::string out = dir.file("out.jpg");
    EXPECT_EQ(runProgram("jpegiccbinder", {"-t0", "-e", in, out}).status, 1);
    EXPECT_EQ(runProgram("jpegiccbinder", {"-o", dir.file("missing.icc"), "-t0", "-e", in, out}).status, 1);
    EXPECT_EQ(helpers::FileSizeByName(in) > 0, true);
}

}  // namespace
