/*
 * Tests the helpers around the batch processor: the bytes of the photo list file, the private
 * temporary files handed to it, its command line, parsing of its "#done n/m" progress lines, the
 * streaming progress reader, the outcome that decides which photos to keep, and the summary read
 * back from a workflow file. `TbatchProgress` is fed the processor's output in chunks, and
 * `batchOutcome` then judges the batch from that same object.
 */
#include "app/core/batchCore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/core/workflowWriter.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"
#include "workflowGolden.h"

namespace glimora {
namespace {

using Strings = std::vector<std::string>;

// Each path becomes a UTF-8 line ending in CRLF, with no byte order mark, and an empty list gives
// empty bytes. A path containing LF, CR or NUL would break the one-path-per-line format, so it
// throws `EunsafeText`.
TEST(BatchList, PathsGoAsUtf8LinesWithCrLfAndNoByteOrderMark) {
    const Strings paths = {"/photos/a.jpg", "/photos/with blank.jpg", "/kuvat/Äiti ja Öljy.jpg"};
    EXPECT_EQ(batchListBytes(paths),
              "/photos/a.jpg\r\n/photos/with blank.jpg\r\n/kuvat/\xC3\x84iti ja \xC3\x96ljy.jpg\r\n");
    EXPECT_EQ(batchListBytes({}), "");
    EXPECT_THROW(batchListBytes({"/a.jpg", "/b\n/c.jpg"}), EunsafeText);
    EXPECT_THROW(batchListBytes({"/b\r.jpg"}), EunsafeText);
    // The explicit length 7 keeps the embedded NUL; a plain literal would stop at it.
    EXPECT_THROW(batchListBytes({std::string("/b\0.jpg", 7)}), EunsafeText);
}

// With TMPDIR pointed at a test folder, the files must be created there, be distinct, hold the
// given bytes and have mode 0600. Both are deleted when the object leaves scope.
TEST(BatchTempFiles, ArePrivateAndGoneAfterwards) {
    testsupport::TempDir tmp;
    testsupport::EnvGuard tmpdir("TMPDIR", tmp.path());
    std::string workflow, list;
    {
        TbatchTempFiles files("[Glimora]\r\n", "/a.jpg\r\n");
        workflow = files.workflowFile();
        list = files.listFile();
        EXPECT_EQ(workflow.rfind(tmp.path() + "/", 0), 0u);
        EXPECT_NE(workflow, list);
        EXPECT_EQ(testsupport::readAll(list), "/a.jpg\r\n");
        struct stat info;
        ASSERT_EQ(::stat(workflow.c_str(), &info), 0);
        // Masking with 0777 drops the file-type bits, leaving only the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(std::filesystem::exists(workflow));
    EXPECT_FALSE(std::filesystem::exists(list));
}

// The arguments are: the executable inside the given folder, the workflow file, the list file, the
// output folder or "#SAMEASORIGINAL" when none is chosen, the "_vt" suffix and the extension.
TEST(BatchDriverArguments, FollowTheOutputFolderChoice) {
    EXPECT_EQ(batchDriverArguments("/opt/v", "/tmp/W", "/tmp/L", "", ".jpg"),
              (Strings{"/opt/v/glimorabatchprocessor", "/tmp/W", "/tmp/L", "#SAMEASORIGINAL", "_vt", ".jpg"}));
    EXPECT_EQ(batchDriverArguments("/opt/v", "/tmp/W", "/tmp/L", "/data/out/", ".tif"),
              (Strings{"/opt/v/glimorabatchprocessor", "/tmp/W", "/tmp/L", "/data/out/", "_vt", ".tif"}));
}

// Blanks around the tokens and a trailing CRLF are accepted. Text before "#done" (here a slash), a
// different letter case, a non-number or a missing slash is rejected.
TEST(DoneLines, AreParsedByTheFirstSlashOfTheLine) {
    struct Case {
        std::string line;
        bool accepted;
        int done;
        int total;
    };
    const Case cases[] = {
        {"#done 3/12", true, 3, 12},
        {"  #done  3 /  12 \r\n", true, 3, 12},
        {"/a #done 1/2", false, 0, 0},
        {"#done x/2", false, 0, 0},
        {"#done 3/", false, 3, 0},
        {"#DONE 1/2", false, 0, 0},
        {"#done 3", false, 0, 0},
        {"Processing file /p/a.jpg:", false, 0, 0},
        {"#failed /p/a.jpg", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows whether the parser writes zeros into both outputs when it rejects a
        // line.
        int total = -1, done = -1;
        EXPECT_EQ(parseDoneLine(c.line, total, done), c.accepted) << c.line;
        EXPECT_EQ(done, c.done) << c.line;
        EXPECT_EQ(total, c.total) << c.line;
    }
}

// `feed` reports only complete lines, so "#do" is held until the rest arrives. The first full
// chunk yields 1/3 and 2/3, and the unterminated "#done 3/3" only comes out of `finish()`.
// "#failed" lines are collected as paths.
TEST(BatchProgress, CountsDoneLinesSplitAcrossReadsAndNotesFailedPhotos) {
    TbatchProgress progress;
    EXPECT_TRUE(progress.feed("Configuration file: /tmp/W\r\nProcessing file /p/a.jpg:\r\n").empty());
    EXPECT_TRUE(progress.feed("#do").empty());
    const auto first = progress.feed("ne 1/3\r\n#failed /p/b.jpg\r\n#done 2/3\r\n#done 3/3");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].done, 2);
    EXPECT_EQ(first[1].total, 3);
    const auto last = progress.finish();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].done, 3);
    EXPECT_EQ(progress.doneLines(), 3);
    EXPECT_EQ(progress.failedPhotos(), Strings{"/p/b.jpg"});
}

// A photo is kept when it failed, when its output would clash, or when the run stopped before
// reaching it. The clash message itself is collected verbatim.
TEST(BatchOutcome, KeepsThePhotosWithoutAnOutput) {
    const Strings photos = {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"};
    TbatchProgress all;
    all.feed("#done 1/3\n#done 2/3\n#done 3/3\n");
    EXPECT_TRUE(batchOutcome(photos, all).complete);
    EXPECT_TRUE(batchOutcome(photos, all).keptPhotos.empty());

    TbatchProgress oneFailed;
    oneFailed.feed("#done 1/3\n#failed /p/b.jpg\n#done 2/3\n#done 3/3\n");
    EXPECT_FALSE(batchOutcome(photos, oneFailed).complete);
    EXPECT_EQ(batchOutcome(photos, oneFailed).keptPhotos, Strings{"/p/b.jpg"});

    TbatchProgress clash;
    clash.feed("#done 1/3\nProcessing file /p/b.jpg:\nOutput clash: /p/b_vt.jpg would replace the listed photo "
               "/p/b_vt.jpg\n#failed /p/b.jpg\n#done 2/3\n#done 3/3\n");
    EXPECT_EQ(batchOutcome(photos, clash).keptPhotos, Strings{"/p/b.jpg"});
    EXPECT_EQ(clash.clashes(),
              Strings{"Output clash: /p/b_vt.jpg would replace the listed photo /p/b_vt.jpg"});

    TbatchProgress endedEarly;
    endedEarly.feed("#done 1/3\nFailed to execute command line: x\n");
    const TbatchOutcome early = batchOutcome(photos, endedEarly);
    // Three photos with one done line leave 2 failed, the last two photos, and `lastLine` gives
    // the final line without its newline.
    EXPECT_EQ(early.failed, 2);
    EXPECT_EQ(early.keptPhotos, (Strings{"/p/b.jpg", "/p/c.jpg"}));
    EXPECT_EQ(endedEarly.lastLine(), "Failed to execute command line: x");
}

// The full state turns on all seven tools and writes TIFF output with a colour profile, so every
// field reads back. The bare file shows that `useBWTools` in [Glimora] does not count, that ".gif"
// is named "JPEG", and that an intent given without a profile reads as empty. A missing file gives
// ".jpg" and no folder.
TEST(BatchSummary, IsReadBackFromTheWorkflowFile) {
    testsupport::TempDir dir;
    const auto full = glimoratest::fullState("/opt/v/", "/m.png");
    const std::string file = dir.write("full", workflowFileBytes(full, glimoratest::anyFileExists));
    const TbatchSummary s = readBatchSummary(file);
    EXPECT_EQ(s.toolsUsed, (std::array<bool, 7>{true, true, true, true, true, true, true}));
    EXPECT_EQ(s.outputFormat, ".tif");
    EXPECT_EQ(s.formatName, "TIFF");
    EXPECT_EQ(s.outputFolder, "/tmp/out/");
    EXPECT_EQ(s.iccprofile, "/opt/v/sRGB_IEC61966-2-1_black_scaled.icc");
    EXPECT_EQ(s.renderingIntent, "PERCEPTUAL BLACK PLANE");
    EXPECT_TRUE(s.blackPoint);

    // Black and white and watermark come from their own sections.
    const TbatchSummary bare = readBatchSummary(
        dir.write("bare", "[Glimora]\nuseBWTools=TRUE\nbatchFormat=.gif\n[ColorManagement]\nrenderingIntent=X\n"));
    EXPECT_EQ(bare.toolsUsed, (std::array<bool, 7>{}));
    EXPECT_EQ(bare.outputFormat, ".gif");
    EXPECT_EQ(bare.formatName, "JPEG");
    EXPECT_EQ(bare.iccprofile, "");
    EXPECT_EQ(bare.renderingIntent, "");

    const TbatchSummary missing = readBatchSummary(dir.file("none"));
    EXPECT_EQ(missing.outputFormat, ".jpg");
    EXPECT_EQ(missing.outputFolder, "");
}

}  // namespace
}  // namespace glimora
