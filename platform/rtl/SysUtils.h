#pragma once
// Locale-free number text and rounding. Nothing here looks at the process
// locale: "." is always the decimal separator.
#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// Optional sign and decimal digits, the whole text, in int32 range.
// Throws EConvertError naming the text otherwise.
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
// StrToInt, or the fallback when the text is not a valid integer.
int32_t StrToIntDef(std::string_view text, int32_t fallback);
// The same whole-number text, of any length: a number beyond int32 gives
// the nearer of its limits ("99999999999" gives 2147483647), so a range
// check after it still sees which end the text meant. The fallback when the
// text is no whole number.
int32_t StrToIntSaturatedDef(std::string_view text, int32_t fallback);

// Decimal number with "." as separator, optional sign and exponent, the
// whole text (no blanks, no inf, nan or hexadecimal). Throws EConvertError.
double StrToFloat(std::string_view text);
long double StrToFloatExtended(std::string_view text);
bool TryStrToFloat(std::string_view text, double& value);

// A number (non-zero is true), or the words true/false in any case.
// Throws EConvertError otherwise.
bool StrToBool(std::string_view text);

std::string IntToStr(int64_t value);
// General format, 15 significant digits, no trailing zeros and no
// exponent for ordinary magnitudes: 1, 0.5, 0.02, -3.25.
std::string FloatToStr(double value);
// Fixed format with the given number of decimals, half-to-even on the
// exact binary value: FloatToStrFixed(2.5, 0) == "2".
std::string FloatToStrFixed(double value, int decimals);
// "TRUE" / "FALSE".
std::string BoolToStr(bool value);

// Nearest integer, halves to the even neighbour: 2.5 -> 2, 3.5 -> 4.
// The argument must be finite and within int64 range.
int64_t roundHalfEven(double value);
int64_t roundHalfEven(long double value);
// Exact num / den rounded half to even (den != 0).
int64_t roundHalfEven(int64_t num, int64_t den);

// Case-insensitive ASCII comparison and case mapping.
bool SameText(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Blanks and control characters (<= ' ') removed at both ends.
std::string Trim(std::string_view text);

}  // namespace rtl
