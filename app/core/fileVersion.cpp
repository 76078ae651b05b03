#include "app/core/fileVersion.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/rtl/RegularFiles.h"
#include "platform/rtl/SysUtils.h"

#ifndef GLIMORA_VERSION
#error "GLIMORA_VERSION comes from the build"
#endif

namespace glimora {

namespace {

// The block's key starts and ends with bytes no text holds, so only the
// block itself matches. The text that follows ends at a zero byte.
#define GLIMORA_VERSION_KEY "\x7fGLIMORA-FILE-VERSION\x01"

// Kept in the program file even though nothing reads it in memory.
[[gnu::used]] constexpr char embeddedVersionBlock[] = GLIMORA_VERSION_KEY GLIMORA_VERSION;

constexpr std::size_t maximumVersionLength = 128;
constexpr std::size_t chunkSize = std::size_t(1) << 20;

// The key the search looks for, put together at run time so that the
// program file holds it only inside the block.
std::string versionKey() {
    std::string key = "GLIMORA-FILE-VERSION";
    key.insert(key.begin(), '\x7f');
    key.push_back('\x01');
    return key;
}

// Fills buffer from the file as far as it goes; fewer bytes than asked
// only at its end (or on a read error, which ends the search too).
std::size_t readUpTo(int fd, char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t count = ::read(fd, buffer + filled, size - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        filled += std::size_t(count);
    }
    return filled;
}

}  // namespace

std::string buildVersionText() { return embeddedVersionBlock + versionKey().size(); }

std::string versionBlockFor(const std::string& versionText) { return versionKey() + versionText + '\0'; }

std::string getFileVersionText(const std::string& path) {
    const rtl::TFd file = rtl::openRegularFile(path);
    if (!file) return {};
    const std::string key = versionKey();
    // Chunks overlap by a key and a version, so a block across a chunk
    // boundary is seen whole in the next chunk.
    const std::size_t overlap = key.size() + maximumVersionLength;
    std::vector<char> buffer;
    std::size_t kept = 0;
    std::size_t searched = 0;
    for (;;) {
        buffer.resize(kept + chunkSize);
        const std::size_t read = readUpTo(file.get(), buffer.data() + kept, chunkSize);
        const std::size_t filled = kept + read;
        buffer.resize(filled);
        searched += read;
        const bool atEnd = read < chunkSize || searched >= maximumVersionSearchBytes;
        const auto found = std::search(buffer.begin(), buffer.end(), key.begin(), key.end());
        if (found != buffer.end()) {
            const std::size_t start = std::size_t(found - buffer.begin()) + key.size();
            if (start + maximumVersionLength <= filled || atEnd) {
                const auto textEnd = std::find(buffer.begin() + long(start),
                                               buffer.begin() + long(std::min(filled, start + maximumVersionLength)), '\0');
                return rtl::Trim(std::string(buffer.begin() + long(start), textEnd));
            }
        }
        if (atEnd) return {};
        kept = std::min(overlap, filled);
        std::copy(buffer.end() - long(kept), buffer.end(), buffer.begin());
    }
}

}  // namespace glimora
