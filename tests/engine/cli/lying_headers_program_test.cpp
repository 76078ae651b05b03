// The engine program on files whose headers claim a 30000 x 30000 picture
// while holding the data of a small one, in every readable format: each
// run ends with the reader's message naming the file and status 1, and
// leaves no output and no temporary file.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/EnvGuard.h"
#include "support/LyingHeaders.h"
#include "support/ProgramRun.h"

namespace {

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

std::string lastLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

TEST(LyingHeadersProgram, EachFileFailsWithItsMessageAndLeavesNothing) {
    testsupport::TempDir dir("lying-engine");
    const auto files = testsupport::makeLyingFiles(dir.path());
    ASSERT_EQ(files.size(), 13u);
    const std::string tmp = dir.file("tmp"), out = dir.file("out");
    std::filesystem::create_directory(tmp);
    std::filesystem::create_directory(out);
    testsupport::EnvGuard tmpdir("TMPDIR", tmp);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const auto run = testsupport::runProgram("vantorellEngine", {file.path, out + "/result.jpg", "AUTOMATIC"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(lastLine(run.output).rfind("The file \"" + file.path + "\" " + file.refusal, 0), 0u) << run.output;
        EXPECT_TRUE(entries(out).empty());
        EXPECT_TRUE(entries(tmp).empty());
    }
}

}  // namespace
