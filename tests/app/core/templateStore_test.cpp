/*
 * Tests the template store: its folder under the user's configuration, the first-run copy of nine
 * default templates from the program folder, and the list that merges the two built-in entries
 * with the folder's .ini files sorted ignoring letter case. They also cover name checking and
 * create, export, import and remove, none of which overwrites an existing file. Each test builds
 * its folders in temporary directories and gives TtemplateStore a templates folder and a program
 * folder.
 */
#include "app/core/templateStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "app/core/defaultTemplates.h"
#include "app/core/templateReader.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

using testsupport::TempDir;
using Names = std::vector<std::string>;

// The two built-in entries and the nine defaults, in the order list returns them: sorted ignoring
// letter case.
const Names builtInsAndDefaults = {"Automatic color correction", "Disable color correction",
                                   "Extreme color correction",   "Low contrast",
                                   "Mild color correction",      "Moderate color correction",
                                   "Natural color correction",   "Powerful color correction",
                                   "Remove shadows",             "Remove shadows natural",
                                   "Strong contrast"};

TEST(TemplateStore, AFreshApplicationDataFolderGetsTheNineDefaults) {
    TempDir config;
    // For this test's scope the configuration home points at the temporary folder, so
    // userTemplatesFolder resolves inside it.
    testsupport::EnvGuard xdg("XDG_CONFIG_HOME", config.path());
    TtemplateStore store(TtemplateStore::userTemplatesFolder(), testsupport::programFolder());
    EXPECT_EQ(store.folder(), config.path() + "/Vantorell/WorkflowTemplates");
    EXPECT_EQ(store.initIfMissing(), 9);
    EXPECT_EQ(store.list(), builtInsAndDefaults);
    // The shipped files are the writer's own output, with the colour tools on.
    for (const char* name : defaultTemplateNames) {
        const std::string bytes = testsupport::readAll(store.folder() + "/" + name);
        // Each shipped file equals the writer's output for its snapshot, with every file counted
        // as missing.
        EXPECT_EQ(bytes, workflowFileBytes(defaultTemplateSnapshot(name), [](const std::string&) { return false; }));
        // The files use CRLF line ends and open the colour gate.
        EXPECT_NE(bytes.find("\r\nuseColorTools=TRUE\r\n"), std::string::npos) << name;
    }
    // Started again: the folder exists, nothing is copied.
    std::filesystem::remove(store.folder() + "/Low contrast.ini");
    // The folder already exists, so nothing is copied, even though a default is now missing.
    EXPECT_EQ(store.initIfMissing(), 0);
    EXPECT_EQ(store.list().size(), builtInsAndDefaults.size() - 1);
}

TEST(TemplateStore, AnExistingEmptyFolderStaysEmpty) {
    TempDir folder;
    TtemplateStore store(folder.path(), testsupport::programFolder());
    EXPECT_EQ(store.initIfMissing(), 0);
    EXPECT_EQ(store.list(), (Names{AutomaticEntry, DisableEntry}));
}

TEST(TemplateStore, AMissingDefaultEndsTheCopyingWithoutAMessage) {
    TempDir program, home;
    // Every default except the one at index 4 is placed in the program folder.
    for (int i = 0; i < 9; ++i)
        if (i != 4) program.write(defaultTemplateNames[size_t(i)], "[Glimora]\r\n");
    TtemplateStore store(home.file("templates"), program.path());
    // Copying stops at the first missing default, so only indices 0 to 3 arrive, and no message is
    // shown.
    EXPECT_EQ(store.initIfMissing(), 4);
    EXPECT_EQ(store.list().size(), 2u + 4u);
}

TEST(TemplateStore, TheListHoldsOnlyIniFilesDirectlyInTheFolderSortedIgnoringCase) {
    TempDir folder;
    folder.write("zeta.ini", "");
    folder.write("Alpha.ini", "");
    folder.write("beta.INI", "");
    folder.write("gamma.Ini", "");
    folder.write("notes.txt", "");
    // A file named only ".ini" has no name to list and is left out.
    folder.write(".ini", "");
    // A directory named like a template is not listed, and neither is the file inside it.
    std::filesystem::create_directory(folder.file("sub.ini"));
    folder.write("sub.ini/inner.ini", "");
    TtemplateStore store(folder.path(), "/nowhere");
    // The built-in entries are sorted in among the files: Alpha, Automatic, beta, Disable, gamma,
    // zeta.
    EXPECT_EQ(store.list(), (Names{"Alpha", AutomaticEntry, "beta", DisableEntry, "gamma", "zeta"}));
}

// A template copied in by hand from a system that ignores letter case.
TEST(TemplateStore, AnUpperCaseExtensionIsATemplateLikeAnyOther) {
    TempDir folder, elsewhere;
    const std::string loud = "[Glimora]\r\nuseColorTools=TRUE\r\n[ColorCorrection]\r\nintensity=20\r\n";
    folder.write("Loud.INI", loud);
    TtemplateStore store(folder.path(), "/nowhere");
    EXPECT_EQ(store.list(), (Names{AutomaticEntry, DisableEntry, "Loud"}));
    // pathOf gives the file's real name, with its upper-case extension.
    EXPECT_EQ(store.pathOf("Loud"), folder.file("Loud.INI"));

    const TtemplatePlan plan = readTemplatePlan("Loud", folder.path(), [](const std::string&) { return false; });
    ASSERT_TRUE(plan.colour);
    EXPECT_EQ(plan.colour->intensity, 20);

    EXPECT_EQ(store.exportTo("Loud", elsewhere.file("out.ini")), TcopyResult::Copied);
    EXPECT_EQ(testsupport::readAll(elsewhere.file("out.ini")), loud);
    // The name is taken: neither a new template nor an import may add a
    // second "Loud".
    int writes = 0;
    // A taken name reports exists, and the byte producer is never called.
    EXPECT_TRUE(store.create("Loud", [&] { ++writes; return std::string(); }).exists);
    // Loud.ini matches Loud.INI when letter case is ignored, so the import is refused.
    EXPECT_EQ(store.importFrom(elsewhere.write("Loud.ini", "other")), TcopyResult::TargetExists);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(store.list().size(), 3u);

    store.remove("Loud");
    EXPECT_FALSE(std::filesystem::exists(folder.file("Loud.INI")));
    EXPECT_EQ(store.list(), (Names{AutomaticEntry, DisableEntry}));
}

TEST(TemplateStore, TwoCasesOfOneNameAreListedOnce) {
    TempDir folder;
    folder.write("Twice.ini", "");
    folder.write("Twice.INI", "");
    TtemplateStore store(folder.path(), "/nowhere");
    EXPECT_EQ(store.list(), (Names{AutomaticEntry, DisableEntry, "Twice"}));
    // When both spellings exist, the lower-case .ini file is the one used.
    EXPECT_EQ(store.pathOf("Twice"), folder.file("Twice.ini"));
}

TEST(TemplateNames, ListTextIsOneLine) {
    // Each control character becomes one space, so CR LF gives two spaces.
    EXPECT_EQ(templateListText("two\nlines\r\nand\ttab"), "two lines  and tab");
    EXPECT_EQ(templateListText("Natural color correction"), "Natural color correction");
    EXPECT_EQ(templateListText("caf\xc3\xa9"), "caf\xc3\xa9") << "UTF-8 stays as it is";
}

TEST(TemplateNames, AreTrimmedCutAndChecked) {
    struct Case {
        std::string typed;
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"  abc  ", "abc", true},
        {std::string(50, 'x'), std::string(42, 'x'), true},
        {"\t\nSunset warm\r\n", "Sunset warm", true},
        {"ab", "ab", false},
        {"", "", false},
        {"   ", "", false},
        {"a/b", "a/b", false},
        {"x*y", "x*y", false},
        {"why?", "why?", false},
        {"a<b", "a<b", false},
        {"C:drive", "C:drive", false},
        {"say \"hi\"", "say \"hi\"", false},
        {"back\\slash", "back\\slash", false},
        {"pipe|d", "pipe|d", false},
        {"tab\tinside", "tab\tinside", false},
        {"Ääkköset öö", "Ääkköset öö", true},
        // Cut by characters, never inside one.
        {std::string(41, 'a') + "ÄÖ", std::string(41, 'a') + "Ä", true},
    };
    for (const auto& c : cases) {
        const TtemplateName checked = checkTemplateName(c.typed);
        EXPECT_EQ(checked.name, c.name) << c.typed;
        EXPECT_EQ(checked.valid, c.valid) << c.typed;
    }
}

TEST(TemplateStore, CreateWritesOnlyUnderANewValidName) {
    TempDir folder;
    TtemplateStore store(folder.path(), "/nowhere");
    int writes = 0;
    const auto bytes = [&] {
        ++writes;
        return std::string("[Glimora]\r\n");
    };
    // The name is trimmed before it becomes the file name.
    EXPECT_TRUE(store.create("  My look  ", bytes).created());
    EXPECT_EQ(testsupport::readAll(folder.file("My look.ini")), "[Glimora]\r\n");
    const TcreateResult again = store.create("My look", [&] { return std::string("other"); });
    EXPECT_FALSE(again.invalidName);
    EXPECT_TRUE(again.exists);
    EXPECT_EQ(testsupport::readAll(folder.file("My look.ini")), "[Glimora]\r\n");
    folder.write("ab.ini", "imported");
    // ab is both too short and already taken by a file, and the two flags are reported
    // independently.
    const TcreateResult both = store.create("ab", bytes);
    EXPECT_TRUE(both.invalidName);
    EXPECT_TRUE(both.exists);
    EXPECT_TRUE(store.create("a/b", bytes).invalidName);
    // Only the one successful create asked for bytes.
    EXPECT_EQ(writes, 1);
}

TEST(TemplateStore, ExportAndImportNeverOverwrite) {
    TempDir folder, elsewhere;
    TtemplateStore store(folder.path(), "/nowhere");
    folder.write("Mine.ini", "mine");
    const std::string taken = elsewhere.write("taken.ini", "keep");
    EXPECT_EQ(store.exportTo("Mine", taken), TcopyResult::TargetExists);
    EXPECT_EQ(testsupport::readAll(taken), "keep");
    EXPECT_EQ(store.exportTo("Mine", elsewhere.file("out.ini")), TcopyResult::Copied);
    EXPECT_EQ(testsupport::readAll(elsewhere.file("out.ini")), "mine");
    // A built-in entry has no file to export.
    EXPECT_EQ(store.exportTo(AutomaticEntry, elsewhere.file("auto.ini")), TcopyResult::NoSource);

    const std::string same = elsewhere.write("Mine.ini", "theirs");
    // A file of the same name is already in the folder, so the import is refused and the store's
    // copy is kept.
    EXPECT_EQ(store.importFrom(same), TcopyResult::TargetExists);
    EXPECT_EQ(testsupport::readAll(folder.file("Mine.ini")), "mine");
    // Any case of the extension becomes ".ini", so the template is listed.
    const std::string upper = elsewhere.write("Shouting.INI", "loud");
    // The imported file lands as Shouting.ini.
    EXPECT_EQ(store.importFrom(upper), TcopyResult::Copied);
    EXPECT_EQ(testsupport::readAll(folder.file("Shouting.ini")), "loud");
    EXPECT_EQ(store.list(), (Names{AutomaticEntry, DisableEntry, "Mine", "Shouting"}));
}

TEST(TemplateStore, DeletingAMissingFileIsNoError) {
    TempDir folder;
    TtemplateStore store(folder.path(), "/nowhere");
    folder.write("Gone.ini", "x");
    store.remove("Gone");
    // The second remove, and the remove of a built-in entry, both find no file; the test passes
    // only if such calls return normally.
    store.remove("Gone");
    store.remove(DisableEntry);
    EXPECT_FALSE(std::filesystem::exists(folder.file("Gone.ini")));
}

}  // namespace
}  // namespace glimora
