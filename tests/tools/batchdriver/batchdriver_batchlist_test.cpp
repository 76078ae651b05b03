// How the batch list file is read: line ends, byte-order marks, empty lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BatchDriverHarness.h"
#include "platform/rtl/SysUtils.h"

namespace batchdriver_test {
namespace {

// Starts with the byte-order mark for the chosen order, then splits each code unit into two bytes.
// For example, unit 0x00FC gives FC 00 little-endian and 00 FC big-endian. Surrogate pairs come
// from the u16string literal itself, so a lone surrogate written into the literal stays unpaired.
std::string utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// bytes is the list file's exact content. jobs holds the expected lines in order, relative to the
// folder and as the engine should receive them.
struct ListCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> jobs;
};

TEST(BatchDriverList, EveryLineIsOneJobWhateverItsEncoding) {
    const std::vector<ListCase> cases = {
        {"mixed line ends, no final break", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a final break makes no further line", "a\r\nb\r\n", {"a", "b"}},
        {"empty lines are jobs", "\r\na\n\n\rb\r\n", {"", "a", "", "", "b"}},
        {"one break is one empty job", "\r\n", {""}},
        {"blanks are kept", "  a b \r\n\t\r\n", {"  a b ", "\t"}},
        {"UTF-8 mark dropped", "\xEF\xBB\xBFZ\xC3\xBCrich\r\nb", {"Z\xC3\xBCrich", "b"}},
        {"only a mark is an empty list", "\xEF\xBB\xBF", {}},
        {"UTF-16 little-endian", utf16(u"Z\u00FCrich\r\n\U0001F600x\rlast\r\n", false),
         {"Z\xC3\xBCrich", "\xF0\x9F\x98\x80x", "last"}},
        {"UTF-16 big-endian", utf16(u"\u6771\u4EAC.jpg\nb", true),
         {"\xE6\x9D\xB1\xE4\xBA\xAC.jpg", "b"}},
        {"UTF-16 broken surrogate kept as a replacement", utf16(u"\xD800" u"a\r\nb", false),
         {"\xEF\xBF\xBD" "a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder, so engine.log holds only this case's runs.
        BatchFolder folder;
        folder.writeFile("list", c.bytes);

        // STANDIN_WRITE=no makes the engine write nothing, so only its logged arguments are
        // checked.
        const DriverRun run =
            folder.run({"flow.ini", folder.file("list"), "out", "_vt"}, {"STANDIN_WRITE=no"});

        std::vector<std::string> inputs;
        for (const auto& engineRun : folder.engineRuns()) inputs.push_back(engineRun.args.at(0));
        // Each line reaches the engine whole, made absolute (an empty one stays empty).
        std::vector<std::string> expected;
        for (const auto& job : c.jobs) expected.push_back(job.empty() ? job : folder.file(job));
        EXPECT_EQ(inputs, expected);
        // For four jobs, the output must hold "#done 1/4" through "#done 4/4".
        const std::string total = rtl::IntToStr(c.jobs.size());
        for (size_t k = 1; k <= c.jobs.size(); ++k) {
            EXPECT_NE(run.out.find("#done " + rtl::IntToStr(k) + "/" + total + "\n"),
                      std::string::npos)
                << run.out;
        }
        // A list with no jobs prints no "Processing file" line, so there is nothing to check.
        if (!c.jobs.empty()) {
            EXPECT_NE(run.out.find("Processing file " + c.jobs.front() + ":\n"), std::string::npos)
                << "printed as UTF-8: " << run.out;
        }
    }
}

}  // namespace
}  // namespace batchdriver_test
