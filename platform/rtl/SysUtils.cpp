/*
 * Parses and formats numbers and booleans with from_chars and to_chars, so no conversion depends
 * on the process locale, and offers half-to-even rounding, ASCII case mapping and trimming. Each
 * parser is a private template that returns false on bad text. The public functions either throw
 * EConvertError through the two helpers or return a fallback. StrToBool tries the float parser
 * before the words, and FloatToStr rebuilds its text from a scientific to_chars result.
 */
#include "SysUtils.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "Exceptions.h"

namespace rtl {

namespace {

[[noreturn]] void throwNotInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

[[noreturn]] void throwNotFloat(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

// Accepts at most one leading sign, then decimal digits to the very end of the text; anything
// else, or a value outside Int's range, returns false and leaves value untouched.
template <typename Int>
bool parseInteger(std::string_view text, Int& value) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Rejects a second sign, a leading blank or nothing after the sign before from_chars sees the
    // text.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
    // Parse the magnitude as unsigned so that the most negative value fits.
    unsigned long long magnitude = 0;
    // A magnitude too large for unsigned long long gives result_out_of_range and fails here as
    // well.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    using Limits = std::numeric_limits<Int>;
    if (negative) {
        if (magnitude > static_cast<unsigned long long>(Limits::max()) + 1ULL) return false;
        // Built as -(m-1)-1 so the negation never overflows: for int32 and "-2147483648", m-1 is
        // 2147483647, negated to -2147483647, minus 1 gives -2147483648.
        value = magnitude == 0 ? Int(0) : Int(-Int(magnitude - 1) - 1);
    } else {
        if (magnitude > static_cast<unsigned long long>(Limits::max())) return false;
        value = Int(magnitude);
    }
    return true;
}

// A decimal number: optional sign, then a digit or ".", the whole text.
template <typename Float>
bool parseFloat(std::string_view text, Float& value) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty()) return false;
    const char first = body.front();
    // Tested after the sign is removed, so "--5" (which from_chars would read as negative) is
    // refused, as are "inf" and "nan".
    if (!((first >= '0' && first <= '9') || first == '.')) return false;  // no inf, nan
    Float parsed{};
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), parsed,
                                     std::chars_format::general);
    if (ec != std::errc() || end != body.data() + body.size()) return false;
    // "-0" gives negative zero.
    value = negative ? -parsed : parsed;
    return true;
}

}  // namespace

int32_t StrToInt(std::string_view text) {
    int32_t value = 0;
    if (!parseInteger(text, value)) throwNotInteger(text);
    return value;
}

int64_t StrToInt64(std::string_view text) {
    int64_t value = 0;
    if (!parseInteger(text, value)) throwNotInteger(text);
    return value;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
    int32_t value = 0;
    return parseInteger(text, value) ? value : fallback;
}

int32_t StrToIntSaturatedDef(std::string_view text, int32_t fallback) {
    int32_t value = 0;
    if (parseInteger(text, value)) return value;
    // Not in range, or no whole number at all: only a sign and digits of
    // any length are a number too large.
    std::string_view digits = text;
    // "99999999999" fails the range check above and, being all digits, gives 2147483647;
    // "-99999999999" gives -2147483648; "12a" or a lone "+" gives the fallback. Digit strings too
    // long even for unsigned long long also land here.
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return fallback;
    for (const char c : digits)
        if (c < '0' || c > '9') return fallback;
    return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
}

bool TryStrToFloat(std::string_view text, double& value) { return parseFloat(text, value); }

double StrToFloat(std::string_view text) {
    double value = 0;
    if (!parseFloat(text, value)) throwNotFloat(text);
    return value;
}

long double StrToFloatExtended(std::string_view text) {
    long double value = 0;
    if (!parseFloat(text, value)) throwNotFloat(text);
    return value;
}

bool StrToBool(std::string_view text) {
    double number = 0;
    // Numbers come first: "0" and "0.0" are false, "-2.5" is true; only then "True", "FALSE" and
    // the like.
    if (parseFloat(text, number)) return number != 0;
    if (SameText(text, "true")) return true;
    if (SameText(text, "false")) return false;
    throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
}

std::string IntToStr(int64_t value) {
    char buffer[32];
    // 32 bytes exceed the 20 characters of the longest int64 text, "-9223372036854775808".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // Also catches negative zero, which thus prints as "0" rather than "-0".
    if (value == 0) return "0";

    // 15 significant digits, correctly rounded, as d.dddddddddddddde±x.
    char buffer[64];
    // Precision 14 after the point gives 15 significant digits: 123.45 gives
    // "1.23450000000000e+02", which becomes digits "12345" and exponent 2 below.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::scientific, 14);
    std::string_view sci(buffer, std::size_t(end - buffer));
    const bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    if (expText.front() == '+') expText.remove_prefix(1);
    // The exponent may be negative: "-01" parses as -1.
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // Exponents from -4 to 14 print without E: 0.0001 stays "0.0001", while 0.00001 gives "1E-5"
    // and 1.5e20 gives "1.5E20".
    if (exponent >= 15 || exponent < -4) {
        // Scientific: "1.5E20", "1E-6".
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + IntToStr(exponent);
    } else if (exponent < 0) {
        // 0.02: digits "2", exponent -2, so one zero after the point: "0.02".
        out += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    } else {
        const std::size_t intDigits = std::size_t(exponent) + 1;
        // 100: digits "1", exponent 2, three integer digits, padded to "100"; 123.45 splits into
        // "123" and "45".
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return out;
}

std::string FloatToStrFixed(double value, int decimals) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::fixed, decimals);
    std::string out(buffer, end);
    // "-0.00" reads as a sign on nothing: show it as "0.00".
    if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

std::string BoolToStr(bool value) { return value ? "TRUE" : "FALSE"; }

// Floors, then compares the exact fractional part with one half; a tie goes up only when the floor
// is odd. For -2.5 the floor is -3, the fraction 0.5, fmod(-3, 2) is -1, so the result is -2.
int64_t roundHalfEven(double value) {
    double whole = std::floor(value);
    const double fraction = value - whole;  // exact for every double
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
    return static_cast<int64_t>(whole);
}

int64_t roundHalfEven(long double value) {
    long double whole = std::floor(value);
    const long double fraction = value - whole;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
    return static_cast<int64_t>(whole);
}

// Floor division with a remainder r in [0, den), then r is compared with den - r instead of 2r
// with den.
int64_t roundHalfEven(int64_t num, int64_t den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    int64_t quotient = num / den;
    int64_t remainder = num % den;
    // C++ division truncates toward zero: -7/2 gives -3 remainder -1, shifted here to -4 remainder
    // 1.
    if (remainder < 0) {  // floor division
        quotient -= 1;
        remainder += den;
    }
    const int64_t rest = den - remainder;  // compare 2r with den without overflow
    // For -7/2 the remainder 1 equals rest 1 and -4 is even, so -3.5 becomes -4; for 7/2 the
    // quotient 3 is odd, so 3.5 becomes 4.
    if (remainder > rest || (remainder == rest && (quotient & 1) != 0)) quotient += 1;
    return quotient;
}

// Only A to Z and a to z fold; every other byte, UTF-8 included, must match exactly.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string Trim(std::string_view text) {
    // The cast to unsigned char keeps bytes from 0x80 up, as in UTF-8 text, from reading as
    // negative and being trimmed as blanks.
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return std::string(text.substr(first, last - first));
}

}  // namespace rtl
