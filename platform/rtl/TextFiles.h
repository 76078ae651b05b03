#pragma once
// Whole-file reading and atomic writing.
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// The file's bytes. Throws EFOpenError naming the file when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Writes the bytes to a temporary file beside the target, flushes it and
// renames it into place: the target is either the old file or the whole
// new one. Throws EFCreateError naming the file on failure, leaving no
// temporary file behind.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// A new file that appears under its final name only when complete: write
// to tempPath() (beside the target, so the rename stays on one file
// system), then commit(). Without a commit the temporary file is removed.
class TAtomicFile {
public:
    explicit TAtomicFile(std::string target);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    const std::string& target() const { return target_; }
    const std::string& tempPath() const { return temp_; }
    // Flushes the temporary file to disk and renames it over the target.
    // Throws EFCreateError naming the target on failure.
    void commit();

private:
    std::string target_, temp_;
    bool committed_ = false;
};

// Lines saved with CR LF after every line, the last one too, no
// byte-order mark, atomically.
void SaveLinesCRLF(const std::string& path, const std::vector<std::string>& lines);

// Splits text into lines at CR LF, lone CR or lone LF. A line break after
// the last line makes no further line; empty lines are kept.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace rtl
