// The resource-block and JPEG commands run through the real gm.
#include "engine/graphicsmagickOperations.h"

#include "helpers/HelperFunctions.h"
#include "vantorellEngineV4TestPhotos.h"

namespace {

namespace gm = engine::graphicsmagick;

// Paths with blanks are quoted and the 8bim: prefix stays outside the quotes. Paths without blanks
// appear bare.
TEST(GraphicsMagickCommands, TextsKeepTheBlockPrefixOutsideTheQuotes) {
    EXPECT_EQ(gm::extract8bim("/p/gm", "/a b/in.jpg", "/t/x y.8bim").text,
              "/p/gm convert \"/a b/in.jpg\" 8bim:\"/t/x y.8bim\"");
    // Input and output are the same path, so the block is embedded in place.
    const helpers::TCommandLine embed = gm::embed8bim("/p/gm", "/t/o.jpg", "/t/b.8bim", 87, "/t/o.jpg");
    EXPECT_EQ(embed.text, "/p/gm convert /t/o.jpg -profile 8bim:/t/b.8bim -quality 87 -sampling-factor 1x1 /t/o.jpg");
    // Element 4, after gm, convert, the input and -profile, is the prefix and path as one
    // argument.
    EXPECT_EQ(embed.argv[4], "8bim:/t/b.8bim");
    EXPECT_EQ(gm::convertToJpeg("/p/gm", "/t/i.tif", 90, "/t/o.jpg").text,
              "/p/gm convert /t/i.tif -quality 90 -sampling-factor 1x1 /t/o.jpg");
}

class ResourceBlock : public enginetest::PhotoTest {};

// exiftool gives the source an IPTC keyword, so its extracted block is non-empty, while the plain
// photo's block file stays at zero size or below. Embedding the block in place carries the keyword
// across. -sampling-factor 1x1 shows up as 4:4:4 subsampling.
TEST_F(ResourceBlock, TravelsFromOnePhotoToAnother) {
    const std::string source = convert({"-size", "40x30", "gradient:red-blue"}, "with block.jpg");
    exiftool({"-q", "-overwrite_original", "-IPTC:Keywords=harbour", source});
    const std::string plain = convert({"-size", "40x30", "xc:green"}, "plain.jpg");

    const std::string block = photo("b.8bim");
    helpers::WinExecAndWait(gm::extract8bim(enginetest::bin("gm"), source, block));
    EXPECT_GT(helpers::FileSizeByName(block), 0);

    const std::string none = photo("none.8bim");
    helpers::WinExecAndWait(gm::extract8bim(enginetest::bin("gm"), plain, none));
    EXPECT_LE(helpers::FileSizeByName(none), 0);

    helpers::WinExecAndWait(gm::embed8bim(enginetest::bin("gm"), plain, block, 90, plain));
    EXPECT_EQ(tag("IPTC:Keywords", plain), "harbour");
    EXPECT_EQ(tag("YCbCrSubSampling", plain), "YCbCr4:4:4 (1 1)");
}

// identify's %Q reads back the JPEG quality that gm wrote.
TEST_F(ResourceBlock, JpegConversionHonoursTheQuality) {
    const std::string tiff = convert({"-size", "64x48", "gradient:red-blue"}, "in.tif");
    const std::string jpeg = photo("out.jpg");
    helpers::WinExecAndWait(gm::convertToJpeg(enginetest::bin("gm"), tiff, 77, jpeg));
    EXPECT_EQ(identify("%Q", jpeg), "77");
    EXPECT_EQ(tag("YCbCrSubSampling", jpeg), "YCbCr4:4:4 (1 1)");
}

}  // namespace
