// Files whose headers claim a 30000 x 30000 picture while holding the data
// of a small one, in every readable format: each reader refuses its file
// with a message naming it, from what the file lacks (its time and memory
// are measured by bench/lying_headers_bench).
#include <gtest/gtest.h>

#include "platform/imagepack/ImageIO.h"
#include "support/LyingHeaders.h"

using namespace imagepack;

namespace {

class LyingHeaders : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testsupport::TempDir("lying");
        files_ = testsupport::makeLyingFiles(folder_->path());
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static testsupport::TempDir* folder_;
    static std::vector<testsupport::TLyingFile> files_;
};
testsupport::TempDir* LyingHeaders::folder_ = nullptr;
std::vector<testsupport::TLyingFile> LyingHeaders::files_;

TEST_F(LyingHeaders, EveryReaderRefusesItsFileNamingIt) {
    ASSERT_EQ(files_.size(), 13u);
    for (const auto& file : files_) {
        SCOPED_TRACE(file.name);
        TIOParams params;
        try {
            loadImageFile(file.path, params);
            ADD_FAILURE() << "loaded";
        } catch (const EImageError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("The file \"" + file.path + "\" " + file.refusal, 0), 0u) << message;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected " << typeid(e).name() << ": " << e.what();
        }
    }
}

// The same files before the lie: every one is an honest picture that
// loads, so the refusals above come from the patched size alone.
TEST_F(LyingHeaders, TheHonestFilesLoad) {
    testsupport::TempDir honest("honest");
    const auto files = testsupport::makeLyingFiles(honest.path(), false);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        TIOParams params;
        const TBitmap bmp = loadImageFile(file.path, params);
        EXPECT_EQ(bmp.width(), 320);
        EXPECT_EQ(bmp.height(), 240);
    }
}

}  // namespace
