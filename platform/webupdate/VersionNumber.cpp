/*
 * Parses dotted decimal version numbers and orders them part by part as numbers, a missing
 * trailing part counting as 0.
 */
#include "platform/webupdate/VersionNumber.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

// Each part must be one or more ASCII digits: "1.2.10" gives 1, 2, 10, while "", "1..2", "1.",
// "v1" and "+1" give nullopt. A part too large for uint64_t makes from_chars report out of range,
// also nullopt.
std::optional<std::vector<uint64_t>> parseVersion(std::string_view text) {
    std::vector<uint64_t> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t point = std::min(text.find('.', start), text.size());
        const std::string_view digits = text.substr(start, point - start);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        uint64_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
        parts.push_back(value);
        if (point == text.size()) return parts;
        start = point + 1;
    }
}

std::strong_ordering compareVersions(std::string_view a, std::string_view b) {
    const auto left = parseVersion(a);
    if (!left) throw EWebUpdateError("Not a version number: \"" + std::string(a) + "\"");
    const auto right = parseVersion(b);
    if (!right) throw EWebUpdateError("Not a version number: \"" + std::string(b) + "\"");
    const std::size_t count = std::max(left->size(), right->size());
    for (std::size_t i = 0; i < count; ++i) {
        // Parts compare as numbers, not text: "1.10" comes after "1.9", and "1.2" equals "1.2.0".
        const uint64_t l = i < left->size() ? (*left)[i] : 0;
        const uint64_t r = i < right->size() ? (*right)[i] : 0;
        if (l != r) return l <=> r;
    }
    return std::strong_ordering::equal;
}

}  // namespace webupdate
