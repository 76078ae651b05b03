#pragma once
// Fixtures shared by the helper tests: a private scratch folder, an
// environment variable set for one test, and small file helpers.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed afterwards
// with the rights a test took away given back; "scratch / name" names a
// file inside it.
class ScratchFolder : public TempDir {
public:
    ScratchFolder() : TempDir("helpers-test") {}
    std::string operator/(const std::string& name) const { return file(name); }
};

inline std::string readFile(const std::string& path) { return readAll(path); }

}  // namespace testsupport

namespace testsupport {

// Sends this process's standard output and error to a file while alive,
// so a test can see what reached them.
class OutputCapture {
public:
    explicit OutputCapture(const std::string& file) : file_(file) {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = ::dup(1);
        savedErr_ = ::dup(2);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~OutputCapture() { release(); }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Restores the streams and returns what was written meanwhile.
    std::string release() {
        if (savedOut_ >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(savedOut_, 1);
            ::dup2(savedErr_, 2);
            ::close(savedOut_);
            ::close(savedErr_);
            savedOut_ = savedErr_ = -1;
        }
        return readFile(file_);
    }

private:
    std::string file_;
    int savedOut_ = -1;
    int savedErr_ = -1;
};

}  // namespace testsupport

namespace testsupport {

// Matches text against a GUID-shaped pattern: 'H' an upper-case
// hexadecimal digit, 'V' the RFC 4122 variant digit (8, 9, A or B), any
// other character itself.
inline bool matchesGuidPattern(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        switch (pattern[i]) {
            case 'H':
                if (!hex) return false;
                break;
            case 'V':
                if (c != '8' && c != '9' && c != 'A' && c != 'B') return false;
                break;
            default:
                if (c != pattern[i]) return false;
        }
    }
    return true;
}

}  // namespace testsupport
