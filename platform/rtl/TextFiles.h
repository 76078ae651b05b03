#pragma once
// Whole-file reading and atomic writing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "WorkFileRecorder.h"

namespace rtl {

// The largest text file (settings, lists, XMP) that is read whole.
inline constexpr std::size_t MaxTextFileBytes = std::size_t(64) << 20;

// The file's bytes. Only a regular file (links followed) is read: a FIFO,
// device or socket is refused at once rather than waited on or read without
// end. Throws EFOpenError naming the file when it cannot be opened or is no
// regular file, EInOutError when it cannot be read or is larger than
// maxBytes.
std::string ReadFileBytes(const std::string& path, std::size_t maxBytes = SIZE_MAX);

// For a file a program is about to read or hand on to another program:
// throws EFOpenError naming it when it is a device, FIFO or socket,
// EInOutError when it is larger than maxBytes. A missing file or a folder
// passes: callers have their own rule for those.
void CheckInputFile(const std::string& path, std::size_t maxBytes = SIZE_MAX);

// Text as UTF-8 by its byte-order mark: a UTF-8 mark is dropped; FF FE
// (little-endian) or FE FF (big-endian) makes the rest UTF-16, converted,
// with a broken sequence as U+FFFD. Text without a mark is kept byte for
// byte.
std::string TextAsUtf8(std::string_view bytes);
bool HasUtf16ByteOrderMark(std::string_view bytes);
// Binary data, not text: NUL bytes without a UTF-16 byte-order mark (a
// photo, say). The one rule by which settings, coefficients and other INI
// files are told from files that must never be read or rewritten as text.
bool HoldsBinaryData(std::string_view bytes);

// The file that writing to path really replaces: symbolic links are
// followed to the file they name (which need not exist yet). Throws
// EFCreateError naming path when that is an existing folder, device, FIFO
// or socket, which a write must never replace.
std::string WritableTarget(const std::string& path);

// Writes the bytes to a temporary file beside the target, flushes it and
// renames it into place: the target is either the old file or the whole
// new one. Throws EFCreateError naming the file on failure, leaving no
// temporary file behind.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// A new file that appears under its final name only when complete: write
// to tempPath() (beside the target, so the rename stays on one file
// system), then commit(). Without a commit the temporary file is removed.
// The temporary file is made (empty) by the constructor, as a
// TLockedWorkFile: the writer writes over it. A link as the target stays:
// the file it names is replaced. A special file or folder as the target is
// refused (EFCreateError) before anything is written.
class TAtomicFile {
public:
    explicit TAtomicFile(std::string target);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    const std::string& target() const { return target_; }
    const std::string& tempPath() const { return temp_; }
    // Flushes the temporary file to disk and renames it over the target.
    // Throws EFCreateError naming the target on failure, and EStopped
    // (target untouched) once the process was asked to stop.
    void commit();

private:
    std::string target_;    // as the caller named it, for messages
    std::string resolved_;  // the file the rename replaces
    std::string temp_;
    std::unique_ptr<TLockedWorkFile> work_;
    bool committed_ = false;
};

// Lines saved with CR LF after every line, the last one too, no
// byte-order mark, atomically.
void SaveLinesCRLF(const std::string& path, const std::vector<std::string>& lines);

// Splits text into lines at CR LF, lone CR or lone LF. A line break after
// the last line makes no further line; empty lines are kept.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace rtl
