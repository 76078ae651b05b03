#pragma once
// Release versions as dotted integers: "5.2" equals "5.2.0" and "5.10" is
// newer than "5.9".
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace webupdate {

// The parts of a version text: non-empty runs of digits between single
// points, nothing else (no blanks, signs or letters). nullopt otherwise.
std::optional<std::vector<uint64_t>> parseVersion(std::string_view text);

// Compares part by part, a missing part counting as 0. Throws
// EWebUpdateError naming the text that is not a version.
std::strong_ordering compareVersions(std::string_view a, std::string_view b);

}  // namespace webupdate
