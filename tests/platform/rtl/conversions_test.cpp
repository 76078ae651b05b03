/*
 * Tests for the rtl text and number conversions. The integer readers come in strict, defaulted and
 * saturating forms, and the 64-bit reader must cover the whole range. Float reading, with and
 * without exceptions, accepts only point decimals. Also covered are boolean reading, general and
 * fixed float formatting, half-to-even rounding of doubles and exact fractions, case and trim
 * helpers, and independence from the process locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <optional>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

struct IntCase {
    const char* text;
    std::optional<int32_t> value;  // nullopt: conversion error
};

// Only an optional sign followed by decimal digits is accepted. Whitespace, decimals, hex, '$' and
// exponents are refused, as is anything outside int32. StrToIntDef returns the fallback wherever
// StrToInt throws.
TEST(StrToInt, AcceptsSignedDecimalTextInRangeOnly) {
    const IntCase cases[] = {
        {"0", 0}, {"42", 42}, {"-17", -17}, {"+8", 8}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
        {"", std::nullopt}, {"-", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt},
        {"1.0", std::nullopt}, {"0x10", std::nullopt}, {"$10", std::nullopt}, {"1e3", std::nullopt},
        {"--1", std::nullopt}, {"12a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value);
        } else {
            EXPECT_THROW(StrToInt(c.text), EConvertError);
            EXPECT_EQ(StrToIntDef(c.text, -99), -99);
        }
    }
}

// A whole number of any length comes to the nearer int32 limit; what is
// no whole number (decimals, blanks, words) still gives the fallback.
TEST(StrToInt, SaturatedReadingKeepsTheEndAWholeNumberMeant) {
    const IntCase cases[] = {
        {"42", 42}, {"-17", -17}, {"+8", 8},
        {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX}, {"-2147483649", INT32_MIN},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"+99999999999", INT32_MAX},
        {"000000000000000000000000000000000000005", 5},
        {"123456789012345678901234567890123456789", INT32_MAX},
        {"", std::nullopt}, {"-", std::nullopt}, {"+", std::nullopt}, {" 99999999999", std::nullopt},
        {"99999999999 ", std::nullopt}, {"12.5", std::nullopt}, {"99999999999.5", std::nullopt},
        {"1e20", std::nullopt}, {"0x7FFFFFFFFF", std::nullopt}, {"--99999999999", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cases with no value expect the fallback -99. Overlong digit strings saturate instead,
        // since 39 digits still form a whole number.
        EXPECT_EQ(StrToIntSaturatedDef(c.text, -99), c.value.value_or(-99));
    }
}

// The message quotes the offending text, and className reports the exception type as text.
TEST(StrToInt, ErrorMessageNamesTheText) {
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("'abc'"), std::string::npos);
        EXPECT_STREQ(e.className(), "EConvertError");
    }
}

TEST(StrToInt64, CoversTheWholeRange) {
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    // One past INT64_MAX is refused rather than wrapped.
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
}

struct FloatCase {
    const char* text;
    std::optional<double> value;
};

TEST(StrToFloat, ReadsPointDecimalsWithSignAndExponent) {
    // Point decimals with an optional sign and exponent are read. A leading or trailing point is
    // allowed, but a comma, blanks, inf, nan, hex floats and a bare 'e' are refused.
    const FloatCase cases[] = {
        {"0.5", 0.5}, {"-0.25", -0.25}, {"+3", 3.0}, {"1e3", 1000.0}, {"2.5E-2", 0.025},
        {".5", 0.5}, {"5.", 5.0}, {"100", 100.0},
        {"0,5", std::nullopt}, {"", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"-inf", std::nullopt},
        {"0x1p3", std::nullopt}, {"1e", std::nullopt}, {"abc", std::nullopt}, {"+-1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // tried only receives TryStrToFloat's output; the tests check its return value alone.
        double tried = 0;
        if (c.value) {
            EXPECT_EQ(StrToFloat(c.text), *c.value);
            EXPECT_TRUE(TryStrToFloat(c.text, tried));
        } else {
            EXPECT_THROW(StrToFloat(c.text), EConvertError);
            EXPECT_FALSE(TryStrToFloat(c.text, tried));
        }
    }
}

TEST(StrToFloatExtended, KeepsExtendedPrecision) {
    // 1 + 2^-60 is lost in a double but kept in an 80-bit long double.
    const long double v = StrToFloatExtended("1.00000000000000000086736173798840354720596");
    EXPECT_GT(v, 1.0L);
}

TEST(StrToBool, NumbersThenWords) {
    // Numeric text is tried first, and any nonzero number (-1, 2.5) is true. Otherwise only TRUE
    // or FALSE are accepted, in any case. Trailing blanks, "T", "yes" and "on" throw.
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"0", false}, {"-1", true}, {"0.0", false}, {"2.5", true},
        {"TRUE", true}, {"true", true}, {"True", true}, {"FALSE", false}, {"false", false},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StrToBool(text), value);
    }
    for (const char* bad : {"", "yes", "T", "TRUE ", "on"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StrToBool(bad), EConvertError);
    }
}

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
    // Up to 15 significant digits are shown, so 1/3 ends in 3, 2/3 ends in 7, and 0.1 + 0.2 prints
    // 0.3. Exponent form with 'E' starts at 1e15 and below 1e-4: 0.0001 stays plain while 0.00001
    // becomes 1E-5.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"}, {1.0, "1"}, {0.5, "0.5"}, {0.02, "0.02"}, {-3.25, "-3.25"},
        {100.0, "100"}, {1.0 / 3.0, "0.333333333333333"}, {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"}, {1e15, "1E15"}, {1.5e20, "1.5E20"},
        {0.00001, "1E-5"}, {0.0001, "0.0001"}, {0.000012345, "1.2345E-5"}, {1e-6, "1E-6"},
        {0.1 + 0.2, "0.3"}, {1.05, "1.05"}, {12.5, "12.5"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FloatToStr(value), text);
    }
}

TEST(FloatToStrFixed, RoundsTheExactBinaryValue) {
    EXPECT_EQ(FloatToStrFixed(2.5, 0), "2");
    // Ties go to the even digit: 2.5 gives 2, 3.5 gives 4, and the exactly stored 0.125 gives
    // 0.12. Rounding to zero drops the minus sign, so -0.001 prints 0.00.
    EXPECT_EQ(FloatToStrFixed(3.5, 0), "4");
    EXPECT_EQ(FloatToStrFixed(1.005, 2), "1.00");  // 1.005 is stored just below
    EXPECT_EQ(FloatToStrFixed(0.125, 2), "0.12");
    EXPECT_EQ(FloatToStrFixed(-0.001, 2), "0.00");
    EXPECT_EQ(FloatToStrFixed(-1.5, 1), "-1.5");
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, int64_t> cases[] = {
        {2.5, 2}, {3.5, 4}, {254.5, 254}, {255.5, 256}, {0.5, 0}, {1.5, 2},
        {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999999999999996, 2}, {2.5000000000000004, 3},
        {-2.6, -3}, {7.0, 7}, {-7.0, -7}, {0.49999999999999994, 0}, {4503599627370497.0, 4503599627370497},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(roundHalfEven(value), expected);
        EXPECT_EQ(roundHalfEven(static_cast<long double>(value)), expected);
    }
}

TEST(RoundHalfEven, ExactFractions) {
    struct Case {
        int64_t num, den, expected;
    };
    // num/den is rounded to the nearer integer with halves to even: 5/2 gives 2 and 7/2 gives 4. A
    // negative denominator flips the sign, and the INT64_MAX cases check the limits.
    const Case cases[] = {
        {5, 2, 2}, {7, 2, 4}, {-5, 2, -2}, {-7, 2, -4}, {5, -2, -2}, {1, 3, 0}, {2, 3, 1},
        {-1, 3, 0}, {-2, 3, -1}, {150, 100, 2}, {250, 100, 2}, {251, 100, 3}, {0, 7, 0},
        {INT64_MAX, INT64_MAX, 1}, {INT64_MAX - 1, INT64_MAX, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        EXPECT_EQ(roundHalfEven(c.num, c.den), c.expected);
    }
}

TEST(TextHelpers, CaseAndTrim) {
    // SameText compares whole strings ignoring case, so a prefix does not match. Trim strips
    // blanks, tabs and line breaks, and an all-blank string becomes empty.
    EXPECT_TRUE(SameText("Automatic", "AUTOMATIC"));
    EXPECT_FALSE(SameText("Automatic", "AUTOMATI"));
    EXPECT_EQ(UpperCase("SoftLight1"), "SOFTLIGHT1");
    EXPECT_EQ(LowerCase("LZW"), "lzw");
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(Trim("   "), "");
}

// Qt sets the process locale from the environment; a comma locale must not
// change any number text.
TEST(Conversions, IgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // setlocale's returned text can be overwritten by later calls, so it is copied before the
    // locale changes.
    const std::string saved = old ? old : "C";
    // The test is skipped rather than failed where the comma locale is unavailable.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    std::locale::global(std::locale("de_DE.UTF-8"));
    EXPECT_EQ(StrToFloat("0.5"), 0.5);
    EXPECT_THROW(StrToFloat("0,5"), EConvertError);
    EXPECT_EQ(FloatToStr(0.5), "0.5");
    EXPECT_EQ(FloatToStrFixed(1234.5, 1), "1234.5");
    EXPECT_EQ(IntToStr(1234567), "1234567");
    // Both the C++ global locale and the C locale are restored, so later tests run under the
    // locale they started with.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
