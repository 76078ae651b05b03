#include "platform/webupdate/ControlFile.h"

#include <gtest/gtest.h>

#include "platform/webupdate/WebUpdateError.h"

using namespace webupdate;

namespace {

const std::string Sum(64, 'a');

TControlFile sampleControl() {
    TControlFile control;
    control.newVersion = "5.2";
    control.date = "13/12/2026";
    control.time = "18:00";
    control.whatsNew = {"whatsnew.txt", 12, Sum};
    control.files = {{"glimora-5.2.tar.gz", 4096, std::string(64, 'b')}, {"extra_1.tar.xz", 1, std::string(64, '0')}};
    return control;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

}  // namespace

TEST(ControlFile, WrittenTextReadsBackTheSame) {
    const TControlFile control = sampleControl();
    EXPECT_EQ(parseControlFile(controlFileText(control)), control);
}

TEST(ControlFile, ReadsHandWrittenTextWithLfAndUpperCaseSums) {
    const std::string text =
        "[update]\nnewversion=5.10\n[whatsnew]\nurl=notes.txt\nsize=3\nsha256=" + std::string(64, 'A') +
        "\n[files]\ncount=1\n[file1]\nurl=r.tar.gz\nsize=7\nsha256=" + Sum + "\n";
    const TControlFile control = parseControlFile(text);
    EXPECT_EQ(control.newVersion, "5.10");
    EXPECT_EQ(control.whatsNew.sha256, std::string(64, 'a'));
    ASSERT_EQ(control.files.size(), 1u);
    EXPECT_EQ(control.files[0].size, 7);
}

TEST(ControlFile, RefusesMissingOrMalformedValues) {
    const std::string good = controlFileText(sampleControl());
    const std::pair<std::string, std::string> spoilers[] = {
        {"newversion=5.2", "newversion=5.2 beta"},
        {"newversion=5.2", "newversion="},
        {"url=glimora-5.2.tar.gz", "url=../glimora-5.2.tar.gz"},
        {"url=glimora-5.2.tar.gz", "url=http://elsewhere/glimora.tar.gz"},
        {"url=glimora-5.2.tar.gz", "url=/etc/passwd"},
        {"url=whatsnew.txt", "url=.hidden"},
        {"size=4096", "size=-1"},
        {"size=4096", "size=4k"},
        {"sha256=" + std::string(64, 'b'), "sha256=" + std::string(63, 'b')},
        {"sha256=" + std::string(64, 'b'), "sha256=" + std::string(63, 'b') + "g"},
        {"count=2", "count=3"},
        {"count=2", "count=0"},
        {"count=2", "count=two"},
    };
    for (const auto& [from, to] : spoilers)
        EXPECT_THROW(parseControlFile(replaced(good, from, to)), EWebUpdateError) << to;
}

TEST(ControlFile, ServerFilesResolveBesideTheControlFileOnly) {
    EXPECT_EQ(resolveServerFile("https://host:8080/update/Glimora/Glimora.INF", "whatsnew.txt"),
              "https://host:8080/update/Glimora/whatsnew.txt");
    EXPECT_EQ(resolveServerFile("http://h/update/Glimora/Glimora.INF?x=/y", "a.tar.gz"),
              "http://h/update/Glimora/a.tar.gz");
    for (const char* name : {"", "..", "../x", "a/b", "/x", "x y", "%2e%2e", "http:x"})
        EXPECT_THROW(resolveServerFile("http://h/update/Glimora/Glimora.INF", name), EWebUpdateError) << name;
}
