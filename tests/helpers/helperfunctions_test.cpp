/*
 * Checks the path, name, colour and folder helpers against fixed cases. Environment variables are
 * changed through an EnvGuard made and dropped in each case, and real files go into a
 * ScratchFolder that is removed afterwards. Where a test changes process-wide state, such as the
 * current folder, it puts it back before the checks run.
 */
#include "helpers/HelperFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "TestSupport.h"
#include "platform/rtl/Exceptions.h"

using namespace helpers;
using testsupport::EnvGuard;
using testsupport::ScratchFolder;

TEST(QuoteIfContainsSpace, QuotesOnlyTextHoldingASpace) {
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/Program Files/a", "\"/opt/Program Files/a\""},
        {"/usr/bin/convert", "/usr/bin/convert"},
        {"", ""},
        {" ", "\" \""},
        {"\"a b\"", "\"\"a b\"\""},  // quoted once more
        {"a\tb", "a\tb"},            // a tab is no blank
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(QuoteIfContainsSpace(text), quoted) << text;
}

// The text reads as #AARRGGBB, and the result keeps red in the lowest byte, so #FFC79902 gives
// 0x0299C7. Every text of the wrong shape gives 0 instead of failing, and length is counted in
// characters as the last two cases show.
TEST(ColorTextToColor, ReadsOpaqueHashColoursWithRedInTheLowestByte) {
    const std::pair<std::string, uint32_t> cases[] = {
        {"#FFC79902", 0x0299C7},
        {"#ffc79902", 0x0299C7},
        {"#fFc79902", 0x0299C7},
        {"#FFFFFFFF", 0xFFFFFF},
        {"#FF000000", 0},
        {"#FF0000FF", 0xFF0000},
        {"$C79902", 0x0299C7},     // already in number form
        {"FF1E6D00", 0},           // no "#"
        {"#80C79902", 0},          // alpha pair other than FF
        {"#FFC799", 0},            // too short
        {"#FFC7990233", 0},        // too long
        {"", 0},
        {"#FF#FF1234", 0},
        {"#FFC7\xC3\xA9" "02", 0},          // six characters, though seven bytes
        {"#FF\xF0\x9F\x98\x80" "12", 0},    // five: a character beyond the basic plane counts twice
    };
    for (const auto& [text, colour] : cases) EXPECT_EQ(ColorTextToColor(text), colour) << text;
}

// Only a text of the right shape with a digit that is not hexadecimal throws EConvertError. The
// two cases with multi-byte characters have the right length in characters and so reach the digit
// check.
TEST(ColorTextToColor, ANonHexadecimalDigitIsAConversionError) {
    for (const char* text : {"#FFC7990G", "#FF 79902", "#FF-12345", "#FFC7\xC3\xA9" "902",
                             "#FFC7\xF0\x9F\x98\x80" "02"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ColorTextToColor(text), rtl::EConvertError);
    }
}

// Only the last dot of the file name counts. A dot in a folder name is ignored, a name without a
// dot gets the new ending appended, and an empty ending just drops the old one.
TEST(FileNameWithNewExt, DropsTheFolderAndReplacesTheLastExtension) {
    struct Case {
        const char* path;
        const char* ext;
        const char* result;
    };
    const Case cases[] = {
        {"/photos/a.b.jpg", "_vt", "a.b_vt"},
        {"/photos/IMG_1.jpg", "_vt", "IMG_1_vt"},
        {"/photos/noext", "_vt", "noext_vt"},
        {"/pho.tos/name", "_vt", "name_vt"},
        {"a.jpg", ".png", "a.png"},
        {"/photos/a.jpg", "", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileNameWithNewExt(c.path, c.ext), c.result) << c.path;
}

// TMPDIR is trimmed of surrounding blanks and tabs and must be absolute, else /tmp/ is used. It
// must also hold none of the characters in the listed cases. A blank inside the path is allowed
// and kept.
TEST(GetTempFolder, UsesAnAbsoluteTmpdirTrimmedWithATrailingSlash) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "/tmp/"},
        {"", "/tmp/"},
        {"/var/tmp", "/var/tmp/"},
        {"/var/tmp/", "/var/tmp/"},
        {"  /var/tmp \t", "/var/tmp/"},
        {"relative/tmp", "/tmp/"},
        {"   ", "/tmp/"},
        // ImageMagick and GraphicsMagick would read these in a work file's name.
        {"/tmp/x/tp%d", "/tmp/"},
        {"/tmp/frames[0]", "/tmp/"},
        {"/tmp/png:x", "/tmp/"},
        {"/tmp/@list", "/tmp/"},
        {"/tmp/*", "/tmp/"},
        {"/tmp/a?", "/tmp/"},
        {"/tmp/~me", "/tmp/"},
        {"/var/tmp/plain-name_1.2 x", "/var/tmp/plain-name_1.2 x/"},
    };
    for (const auto& [tmpdir, folder] : cases) {
        // EnvGuard sets TMPDIR, or unsets it for nullopt, only for this iteration.
        EnvGuard guard("TMPDIR", tmpdir);
        EXPECT_EQ(GetTempFolder(), folder) << tmpdir.value_or("(unset)");
    }
}

// Each name is the temp folder, then 32 hexadecimal digits, then the ending. Making the names must
// create no file, as the empty folder at the end shows.
TEST(TempNames, AreFreshVersion4GuidsInTheTempFolderAndCreateNothing) {
    ScratchFolder scratch;
    EnvGuard guard("TMPDIR", scratch.path());
    const std::string folder = scratch.path() + "/";
    // Version 4 in the 13th digit, the RFC variant in the 17th.
    const std::string_view guid = "HHHHHHHHHHHH4HHHVHHHHHHHHHHHHHHH";

    struct Case {
        std::string name;
        std::string ext;
    };
    const Case cases[] = {
        {GetUniqueTempFileNameExt(".ini"), ".ini"},
        {GetUniqueTempFileNameExt(".bmp"), ".bmp"},
        {GetUniqueTempFileName(), ""},
        {GetTemp8bimFileName(), ".8bim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.name.starts_with(folder));
        ASSERT_TRUE(c.name.ends_with(c.ext));
        // Cuts off the folder and the ending to leave only the GUID digits.
        std::string guidPart = c.name.substr(folder.size(), c.name.size() - folder.size() - c.ext.size());
        EXPECT_TRUE(testsupport::matchesGuidPattern(guidPart, guid)) << guidPart;
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(TempNames, GuidTextsDoNotRepeat) {
    std::set<std::string> seen;
    // 2000 texts must give 2000 distinct entries in the set.
    for (int i = 0; i < 2000; ++i) seen.insert(NewGuidText());
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(TempNames, RegistryFormHasBracesDashesAndVersion4) {
    // The registry form wraps the same 32 digits in braces with four dashes, 38 characters in all.
    const std::string_view registry = "{HHHHHHHH-HHHH-4HHH-VHHH-HHHHHHHHHHHH}";
    for (int i = 0; i < 20; ++i) {
        std::string text = NewGuidRegistryText();
        EXPECT_TRUE(testsupport::matchesGuidPattern(text, registry)) << text;
    }
}

TEST(FileSizeByName, GivesTheSizeOrMinusOneForAMissingFile) {
    ScratchFolder scratch;
    testsupport::writeFile(scratch / "empty", "");
    testsupport::writeFile(scratch / "five", "12345");
    EXPECT_EQ(FileSizeByName(scratch / "missing"), -1);
    EXPECT_EQ(FileSizeByName(scratch / "empty"), 0);
    EXPECT_EQ(FileSizeByName(scratch / "five"), 5);
}

TEST(FileSizeByName, SizesBeyondFourGibibytesAreWhole) {
    ScratchFolder scratch;
    const std::string path = scratch / "sparse";
    // 5 GiB plus 3 has bits both above and below bit 32, so the whole 64-bit size must be read
    // back.
    const int64_t size = (int64_t{5} << 30) + 3;  // bits above 32 and below
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate makes a sparse file without writing the data; the test is skipped where the file
    // system refuses it.
    int truncated = ::ftruncate(fd, size);
    ::close(fd);
    if (truncated != 0) GTEST_SKIP() << "this file system refuses a sparse file of 5 GiB";
    EXPECT_EQ(FileSizeByName(path), size);
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgramWhateverTheCurrentFolder) {
    const std::string before = std::filesystem::current_path().string();
    // The current folder is moved to / while programFolder runs and put back before the checks, so
    // the answer cannot depend on where the test was started.
    std::filesystem::current_path("/");
    const std::string folder = programFolder();
    std::filesystem::current_path(before);

    ASSERT_TRUE(folder.starts_with("/"));
    EXPECT_FALSE(folder.ends_with("/"));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The folder joined with the executable's own name must name the file /proc/self/exe points
    // to.
    EXPECT_TRUE(std::filesystem::equivalent(folder + "/" + std::filesystem::path(self).filename().string(), self));
    // programPath joins the program folder and a name with a single slash.
    EXPECT_EQ(programPath("convert"), folder + "/convert");
}

// The user's folders: the XDG variable when absolute, else a folder under
// HOME; made private when missing; "" when they cannot be had.
struct UserFolderCase {
    const char* variable;
    const char* underHome;
    // The function under test for this variable and fallback folder.
    std::string (*folder)();
};

// Both folder kinds follow the same rules, so each test walks both entries.
const UserFolderCase userFolders[] = {{"XDG_CONFIG_HOME", ".config", GetUserAppDataFolder},
                                      {"XDG_STATE_HOME", ".local/state", GetUserStateFolder}};

TEST(UserFolders, TheXdgVariableWhenAbsoluteElseUnderHomeCreatedWithoutTrailingSlash) {
    for (const UserFolderCase& c : userFolders) {
        SCOPED_TRACE(c.variable);
        ScratchFolder scratch;
        {
            // A trailing slash on the variable is dropped from the answer, and the missing nested
            // folders are created.
            EnvGuard xdg(c.variable, scratch / "cfg/deep/");
            EXPECT_EQ(c.folder(), scratch / "cfg/deep");
            EXPECT_TRUE(std::filesystem::is_directory(scratch / "cfg/deep"));
        }
        {
            // A relative variable is ignored, and the folder under HOME is used and created
            // instead.
            EnvGuard xdg(c.variable, "relative/cfg");
            EnvGuard home("HOME", scratch / "home");
            const std::string expected = scratch / "home" + "/" + c.underHome;
            EXPECT_EQ(c.folder(), expected);
            EXPECT_TRUE(std::filesystem::is_directory(expected));
            struct stat info;
            ASSERT_EQ(::stat(expected.c_str(), &info), 0);
            // The created folder has no group or other permission bits.
            EXPECT_EQ(info.st_mode & 077, 0u) << "made private";
        }
    }
}

TEST(UserFolders, EmptyWhenTheyCannotBeHad) {
    for (const UserFolderCase& c : userFolders) {
        SCOPED_TRACE(c.variable);
        ScratchFolder scratch;
        testsupport::writeFile(scratch / "file", "x");
        {
            // The variable points below a plain file, so the folder cannot be made and the answer
            // is empty.
            EnvGuard xdg(c.variable, scratch / "file/cfg");
            EXPECT_EQ(c.folder(), "");
        }
        {
            // With neither the variable nor HOME set there is nothing to build from.
            EnvGuard xdg(c.variable, std::nullopt);
            EnvGuard home("HOME", std::nullopt);
            EXPECT_EQ(c.folder(), "");
        }
    }
}

TEST(CommonAppDataFolder, IsVarLib) {
    EXPECT_EQ(GetCommonAppDataFolder(), "/var/lib");
}
