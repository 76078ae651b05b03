#include "app/core/openDialogStart.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

namespace glimora {
namespace {

// Each candidate counts only as an existing folder: a missing one, or a
// file of that name, would be typed into the dialog's name box.
TEST(OpenDialogStartFolder, TakesTheFirstExistingFolder) {
    testsupport::TempDir dir("glimora-start");
    const std::string last = dir.file("last"), documents = dir.file("Documents"), home = dir.file("home");
    const std::string gone = dir.file("gone"), file = dir.write("plain.txt", "x");
    for (const auto& folder : {last, documents, home}) std::filesystem::create_directory(folder);
    struct Case {
        std::string last, documents, home, expected;
    };
    const Case cases[] = {
        {last, documents, home, last},
        {"", documents, home, documents},
        {gone, documents, home, documents},
        {file, documents, home, documents},
        {"", gone, home, home},
        {"", "", home, home},
        {gone, file, home, home},
        {"", gone, gone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last + " | " + c.documents + " | " + c.home);
        EXPECT_EQ(openDialogStartFolder(c.last, c.documents, c.home), c.expected);
    }
}

}  // namespace
}  // namespace glimora
