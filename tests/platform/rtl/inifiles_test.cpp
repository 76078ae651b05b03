/*
 * Checks how TIniFile reads settings and how WriteIniString and WriteIniStrings rewrite them. Most
 * reading tests build the file from text with TIniFile::fromText, so each rule is shown on a few
 * bytes; a few open real paths for missing and special files. Writing tests make a file in a
 * temporary folder, write through the rtl functions and compare the exact bytes that result.
 * Refused files must be kept byte for byte, and no extra file may be left in the folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/TextFiles.h"
#include "support/TempDir.h"

using rtl::TIniFile;

namespace {

// One lookup: the text of the file, the section and key asked for, and the value expected.
struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;  // "<default>" when the default must come back
};

TEST(IniReader, ProfileStringSemantics) {
    const std::string longValue(3000, 'x');
    // Sections and keys match regardless of case, and blanks and tabs around key and value are
    // cut. Only a line starting with ';' is a comment. The first match wins and a repeated section
    // is skipped whole, so m=3 in the second [A] is never found. One pair of outer quotes is
    // removed, so ""v"" gives "v".
    const ReadCase cases[] = {
        {"plain", "[A]\nk=v\n", "A", "k", "v"},
        {"section case", "[Color]\nk=v\n", "COLOR", "k", "v"},
        {"key case", "[A]\nKey=v\n", "A", "kEY", "v"},
        {"blanks and tabs trimmed", "[A]\n  k \t=\t v w  \n", "A", "k", "v w"},
        {"value after first equals", "[A]\nk=a=b\n", "A", "k", "a=b"},
        {"hash is a value", "[A]\ncolor=#FFC79902\n", "A", "color", "#FFC79902"},
        {"hash line is not a comment", "[A]\n#k=v\n", "A", "#k", "v"},
        {"semicolon comment", "[A]\n;k=v\n", "A", "k", "<default>"},
        {"no inline comment", "[A]\nk=v ; note\n", "A", "k", "v ; note"},
        {"CR LF", "[A]\r\nk=v\r\nm=w\r\n", "A", "m", "w"},
        {"lone CR", "[A]\rk=v\rm=w", "A", "m", "w"},
        {"byte-order mark", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
        {"first key wins", "[A]\nk=1\nk=2\n", "A", "k", "1"},
        {"first section wins", "[A]\nk=1\n[A]\nk=2\nm=3\n", "A", "m", "<default>"},
        {"quotes stripped once", "[A]\nk=\"\"v\"\"\n", "A", "k", "\"v\""},
        {"lone quote kept", "[A]\nk=\"v\n", "A", "k", "\"v"},
        {"empty value is empty", "[A]\nk=\n", "A", "k", ""},
        {"missing key", "[A]\nk=v\n", "A", "other", "<default>"},
        {"key in another section", "[A]\nk=v\n[B]\n", "B", "k", "<default>"},
        {"key before any section", "k=v\n[A]\n", "A", "k", "<default>"},
        {"blank section name", "[ A ]\nk=v\n", "A", "k", "v"},
        {"line without equals ignored", "[A]\nnonsense\nk=v\n", "A", "k", "v"},
        {"UTF-8 passes through", "[A]\nk=Grüße\n", "A", "k", "Grüße"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TIniFile ini = TIniFile::fromText(c.text);
        // DEF is passed as the default so a case expecting the default can be told from one
        // expecting an empty value.
        const std::string expected = std::string(c.expected) == "<default>" ? "DEF" : c.expected;
        EXPECT_EQ(ini.ReadString(c.section, c.key, "DEF"), expected);
    }
}

TEST(IniReader, ValuesAreCutAt2047Characters) {
    const TIniFile ascii = TIniFile::fromText("[A]\nk=" + std::string(3000, 'x') + "\n");
    // 3000 characters are cut to 2047.
    EXPECT_EQ(ascii.ReadString("A", "k", "").size(), 2047u);
    // Characters, not bytes: a two-byte character is never split.
    std::string wide;
    for (int i = 0; i < 3000; ++i) wide += "\xC3\xA9";
    const TIniFile utf8 = TIniFile::fromText("[A]\nk=" + wide + "\n");
    // 3000 two-byte characters are cut to 2047 characters, which is 4094 bytes.
    EXPECT_EQ(utf8.ReadString("A", "k", "").size(), 2047u * 2);
}

// The profile functions read a file with a UTF-16 byte-order mark as
// UTF-16; without the mark the bytes are taken as they are.
TEST(IniReader, Utf16FilesAreReadByTheirByteOrderMark) {
    // Writes the byte-order mark for the chosen order, then each 16-bit unit as its high and low
    // byte in that order.
    const auto utf16 = [](const std::u16string& text, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t unit : text) {
            const char high = char(unit >> 8), low = char(unit & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    };
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const TIniFile ini = TIniFile::fromText(utf16(u"[ColorCorrection]\r\nintensity=50\r\nname=K\u00F6ln\r\n", bigEndian));
        // Section and key still match regardless of case, and the non-ASCII character comes back
        // as UTF-8.
        EXPECT_EQ(ini.ReadString("colorcorrection", "INTENSITY", ""), "50");
        EXPECT_EQ(ini.ReadString("ColorCorrection", "name", ""), "K\xC3\xB6ln");
    }
}

TEST(IniReader, SpecialFilesReadAsEmpty) {
    testsupport::TempDir dir;
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        // Opening a FIFO or a device yields no sections instead of blocking or reading without
        // end.
        const TIniFile ini(path);
        EXPECT_TRUE(ini.ReadSections().empty()) << path;
    }
}

TEST(IniReader, MissingFileGivesDefaults) {
    // A file that cannot be found gives every default without an exception.
    const TIniFile ini("/nonexistent/folder/settings.ini");
    EXPECT_EQ(ini.ReadString("A", "k", "fallback"), "fallback");
    EXPECT_FALSE(ini.SectionExists("A"));
}

TEST(IniReader, ListsSectionsAndKeysInFileOrder) {
    // [b] repeats [B] in another case, so it is not listed again. ReadSection gives only z and y
    // from the first.
    const TIniFile ini = TIniFile::fromText("[B]\nz=1\ny=2\n[A]\nx=3\n[b]\nw=4\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(ini.ReadSection("b"), (std::vector<std::string>{"z", "y"}));
    EXPECT_TRUE(ini.ValueExists("A", "X"));
}

TEST(IniWriter, ReplacesInPlaceAppendsToSectionAndAddsSections) {
    testsupport::TempDir dir;
    const std::string path = dir.write("c.ini", "; kept\r\n[coeff]\r\nredratio_value=1\r\nother=x\r\n\r\n[next]\r\nk=v\r\n");
    // The key matches redratio_value regardless of case and is replaced in place under the new
    // spelling, while the section header keeps its written case.
    rtl::WriteIniString(path, "COEFF", "RedRatio_Value", "1.5");
    // A new key in an existing section goes after that section's last key, before the blank line
    // that follows it.
    rtl::WriteIniString(path, "coeff", "blueratio_value", "0.75");
    // A new section goes at the end of the file, with CR LF breaks like the rest.
    rtl::WriteIniString(path, "new", "k", "1");
    EXPECT_EQ(testsupport::readAll(path),
              "; kept\r\n[coeff]\r\nRedRatio_Value=1.5\r\nother=x\r\nblueratio_value=0.75\r\n\r\n"
              "[next]\r\nk=v\r\n[new]\r\nk=1\r\n");
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("coeff", "redratio_value", ""), "1.5");
}

TEST(IniWriter, CreatesAMissingFileAndLeavesNoTemporaryFiles) {
    testsupport::TempDir dir;
    const std::string path = dir.file("fresh.ini");
    // Triples of section, key and value, written in order into one new file.
    rtl::WriteIniStrings(path, {{"coeff", "redratio_value", "1"}, {"coeff", "greenratio_value", "2"}});
    EXPECT_EQ(testsupport::readAll(path), "[coeff]\r\nredratio_value=1\r\ngreenratio_value=2\r\n");
    int entries = 0;
    // Only regular files are counted, so one means the target alone and no temporary file.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

// The writer only ever rewrites text: a file of binary data (NUL bytes
// without a UTF-16 byte-order mark, as a photo has) is refused and left as
// it is, as a settings file of binary data is refused when read.
TEST(IniWriter, AFileOfBinaryDataIsRefusedAndKept) {
    testsupport::TempDir dir;
    // A NUL byte with no UTF-16 mark in front makes the file count as binary data.
    const std::string bytes = std::string("[coeff]\nredratio_value=2\n") + std::string("\0\xFF\xD8", 3) + "\n";
    const std::string path = dir.write("data.ini", bytes);
    try {
        rtl::WriteIniString(path, "coeff", "redratio_value", "1");
        ADD_FAILURE() << "binary data rewritten";
    } catch (const rtl::EFCreateError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("binary data"), std::string::npos) << message;
    }
    EXPECT_EQ(testsupport::readAll(path), bytes);
    EXPECT_TRUE(rtl::HoldsBinaryData(bytes));
    EXPECT_FALSE(rtl::HoldsBinaryData("[a]\r\nk=v\r\n"));
    // NUL bytes behind a UTF-16 mark are text, not binary data.
    EXPECT_FALSE(rtl::HoldsBinaryData(std::string("\xFF\xFE[\0a\0]\0", 8)));
}

// A UTF-16 file is text: its lines are kept (as UTF-8) with the new key.
TEST(IniWriter, AUtf16FileKeepsItsText) {
    testsupport::TempDir dir;
    std::string bytes = "\xFF\xFE";
    // Each ASCII byte followed by a zero byte gives little-endian UTF-16 after the mark.
    for (const char c : std::string("[other]\r\nname=Koeln\r\n")) bytes += std::string{c, '\0'};
    const std::string path = dir.write("wide.ini", bytes);
    rtl::WriteIniString(path, "coeff", "redratio_value", "1.5");
    // The file is rewritten as UTF-8 without the mark, its old lines kept and the new section
    // added at the end.
    EXPECT_EQ(testsupport::readAll(path), "[other]\r\nname=Koeln\r\n[coeff]\r\nredratio_value=1.5\r\n");
}

TEST(IniWriter, UnwritableFolderThrows) {
    EXPECT_THROW(rtl::WriteIniString("/nonexistent/folder/c.ini", "a", "b", "c"), rtl::EFCreateError);
}

}  // namespace
