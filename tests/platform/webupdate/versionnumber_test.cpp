/*
 * Checks compareVersions on a table of pairs and on texts it must refuse. Parts compare as
 * numbers, not as text, so 5.10 is above 5.9 and 05.02 equals 5.2. The largest unsigned 64-bit
 * value still parses, while one more throws EWebUpdateError. Empty parts, signs, spaces, letters
 * and commas also throw.
 */
#include "platform/webupdate/VersionNumber.h"

#include <gtest/gtest.h>

#include "platform/webupdate/WebUpdateError.h"

using webupdate::compareVersions;

namespace {

struct VersionCase {
    const char* left;
    const char* right;
    std::strong_ordering expected;
};

// A missing trailing part counts as zero: 5.2 against 5.2.0 is equal, and 0 against 0.0.1 is less.
const VersionCase Cases[] = {
    {"5.2", "5.2.0", std::strong_ordering::equal},
    {"5.2.0.0", "5.2", std::strong_ordering::equal},
    {"5.10", "5.9", std::strong_ordering::greater},
    {"5.9", "5.10", std::strong_ordering::less},
    {"6", "5.99.99", std::strong_ordering::greater},
    {"5.2.1", "5.2", std::strong_ordering::greater},
    {"05.02", "5.2", std::strong_ordering::equal},
    {"0", "0.0.1", std::strong_ordering::less},
    {"18446744073709551615", "18446744073709551614", std::strong_ordering::greater},
};

}  // namespace

TEST(VersionComparison, ComparesDottedIntegersPartByPart) {
    for (const VersionCase& c : Cases)
        EXPECT_EQ(compareVersions(c.left, c.right), c.expected) << c.left << " vs " << c.right;
}

TEST(VersionComparison, RefusesTextsThatAreNotVersions) {
    for (const char* text : {"", "5.", ".5", "5..2", "5.2a", "v5", " 5.2", "5.-1", "+5", "5,2", "18446744073709551616"})
        EXPECT_THROW(compareVersions(text, "1"), webupdate::EWebUpdateError) << '"' << text << '"';
}
