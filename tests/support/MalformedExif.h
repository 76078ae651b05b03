#pragma once
// A PNG whose eXIf block is laid out as some raw developers write it: an
// IFD0 entry of type 0 (no TIFF type) and shooting tags that belong to the
// EXIF directory (ExposureTime, FNumber) written into IFD0, next to the
// ordinary Make, Model, Orientation and DateTime and an EXIF directory
// holding the ISO speed and another entry of type 0. Built byte by byte at
// test time.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

namespace malformedexif {

struct TEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::string value;  // little-endian bytes
};

inline std::string le16(uint16_t v) { return {char(v & 0xff), char(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(uint16_t(v & 0xffff)) + le16(uint16_t(v >> 16)); }
inline std::string be32(uint32_t v) {
    return {char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
}

inline TEntry ascii(uint16_t tag, const std::string& text) { return {tag, 2, uint32_t(text.size() + 1), text + '\0'}; }
inline TEntry rational(uint16_t tag, uint32_t n, uint32_t d) { return {tag, 5, 1, le32(n) + le32(d)}; }
inline TEntry shortValue(uint16_t tag, uint16_t v) { return {tag, 3, 1, le16(v)}; }

// One directory at offset `at`, its larger values right after it.
inline std::string directory(const std::vector<TEntry>& entries, uint32_t at) {
    uint32_t data = at + 2 + 12 * uint32_t(entries.size()) + 4;
    std::string table = le16(uint16_t(entries.size())), values;
    for (const TEntry& e : entries) {
        table += le16(e.tag) + le16(e.type) + le32(e.count);
        if (e.value.size() <= 4) {
            table += e.value + std::string(4 - e.value.size(), '\0');
        } else {
            table += le32(data + uint32_t(values.size()));
            values += e.value;
            if (values.size() % 2) values += '\0';
        }
    }
    return table + le32(0) + values;
}

inline uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace malformedexif

// The EXIF block as a little-endian TIFF structure.
inline std::string malformedExifBlock() {
    using namespace malformedexif;
    auto ifd0 = [](uint32_t exifAt) {
        return std::vector<TEntry>{
            {0x0001, 0, 1, std::string(1, '\x07')},  // type 0: no TIFF type at all
            ascii(0x010f, "Testmaker"),
            ascii(0x0110, "Model X1"),
            shortValue(0x0112, 1),
            ascii(0x0132, "2024:05:06 07:08:09"),
            rational(0x829a, 1, 250),  // ExposureTime, an EXIF-directory tag
            rational(0x829d, 56, 10),  // FNumber, an EXIF-directory tag
            {0x8769, 4, 1, le32(exifAt)},
        };
    };
    const uint32_t exifAt = 8 + uint32_t(directory(ifd0(0), 8).size());
    return "II*" + std::string(1, '\0') + le32(8) + directory(ifd0(exifAt), 8) +
           directory({shortValue(0x8827, 400), {0xc000, 0, 1, std::string(1, '\x07')}}, exifAt);
}

// Copies the PNG at `from` to `to` with the EXIF block as an eXIf chunk
// right after the header chunk.
inline void writePngWithMalformedExif(const std::string& from, const std::string& to) {
    using namespace malformedexif;
    std::ifstream in(from, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t afterHeader = 8 + 4 + 4 + 13 + 4;
    if (png.size() < afterHeader || png.compare(12, 4, "IHDR") != 0)
        throw std::runtime_error("not a PNG: " + from);
    const std::string body = "eXIf" + malformedExifBlock();
    const std::string chunk = be32(uint32_t(body.size() - 4)) + body + be32(crc32(body));
    std::ofstream out(to, std::ios::binary);
    out << png.substr(0, afterHeader) << chunk << png.substr(afterHeader);
    if (!out.flush()) throw std::runtime_error("cannot write " + to);
}

}  // namespace testsupport
