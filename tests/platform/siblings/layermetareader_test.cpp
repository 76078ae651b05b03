// The PSD metadata stand-in: the input photo's EXIF, IPTC and XMP go into
// the layered PSD, upright, and a failure leaves the output alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/HelperFunctions.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::exifTag;
using testsupport::runProgram;

class LayerMetaReader : public ::testing::Test {
protected:
    void SetUp() override {
        photo = dir.file("photo.jpg");
        ASSERT_EQ(runProgram("convert", {"-size", "60x40", "xc:#806040", photo}).status, 0);
        ASSERT_EQ(runProgram("exiftool", {"-q", "-overwrite_original", "-EXIF:Orientation#=6",
                                          "-EXIF:Artist=Ada Lovelace", "-IPTC:Keywords=harbour",
                                          "-XMP-dc:Title=Evening", "-GPSLatitude=48.5", "-GPSLatitudeRef=N",
                                          photo})
                      .status,
                  0);
        psd = dir.file("layers.psd");
        ASSERT_EQ(runProgram("convert", {"-size", "40x60", "xc:#405060", "(", "+clone", ")", psd}).status, 0);
    }

    testsupport::TempDir dir;
    std::string photo, psd;
};

TEST_F(LayerMetaReader, CopiesTheInputsMetadataUpright) {
    const std::string out = dir.file("out.psd");
    ASSERT_EQ(runProgram("layermetareader", {photo, psd, out}).status, 0);
    EXPECT_EQ(exifTag(out, "-FileType"), "PSD");
    EXPECT_EQ(exifTag(out, "-EXIF:Artist"), "Ada Lovelace");
    EXPECT_EQ(exifTag(out, "-IPTC:Keywords"), "harbour");
    EXPECT_EQ(exifTag(out, "-XMP-dc:Title"), "Evening");
    EXPECT_EQ(exifTag(out, "-GPSLatitude#"), "48.5");
    EXPECT_EQ(testsupport::toolOutput("exiftool", {"-s3", "-n", "-EXIF:Orientation", out}), "1");
    // The layers stay: the PSD still reads as two images of its size.
    EXPECT_EQ(testsupport::identifyFormat(out, "%w %h"), "40 60");
}

TEST_F(LayerMetaReader, OutputMayNameTheInputPsd) {
    ASSERT_EQ(runProgram("layermetareader", {photo, psd, psd}).status, 0);
    EXPECT_EQ(exifTag(psd, "-EXIF:Artist"), "Ada Lovelace");
}

TEST_F(LayerMetaReader, AnInputWithoutMetadataGivesThePsdAsItIs) {
    const std::string text = dir.write("notes.txt", "no photo");
    const std::string out = dir.file("out.psd");
    ASSERT_EQ(runProgram("layermetareader", {text, psd, out}).status, 0);
    EXPECT_EQ(testsupport::identifyFormat(out, "%w %h"), "40 60");
}

TEST_F(LayerMetaReader, FailureLeavesTheOutputAlone) {
    const std::string out = dir.write("out.psd", "previous");
    const std::string notPsd = dir.write("fake.psd", "not a psd");
    EXPECT_EQ(runProgram("layermetareader", {photo, notPsd, out}).status, 1);
    EXPECT_EQ(testsupport::readAll(out), "previous");
    EXPECT_EQ(runProgram("layermetareader", {photo, dir.file("missing.psd"), out}).status, 1);
    EXPECT_EQ(runProgram("layermetareader", {photo, psd}).status, 1);
    EXPECT_EQ(testsupport::readAll(out), "previous");
}

}  // namespace
