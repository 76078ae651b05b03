#pragma once
// Batch save outside the editor: the batch list and workflow files handed
// to the batch driver, the driver's argument vector, its progress lines,
// the summary the batch dialog shows, and what the to-do list keeps when a
// batch ends.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimora {

// Output postfix of batch results.
inline constexpr const char* BatchPostfix = "_vt";
// The driver's keyword for "each photo's own folder".
inline constexpr const char* SameAsOriginal = "#SAMEASORIGINAL";
inline constexpr const char* BatchDriverName = "glimorabatchprocessor";
// The start of the driver's line telling why a photo was not run.
inline constexpr std::string_view ClashPrefix = "Output clash: ";

// Every path followed by CR LF, UTF-8 without a byte-order mark. Throws
// EunsafeText for a path holding CR, LF or NUL.
std::string batchListBytes(const std::vector<std::string>& paths);

// The batch's two temporary files, created exclusively (mode 0600) under
// fresh names in the temporary folder and removed with this object,
// whatever happened in between.
class TbatchTempFiles {
public:
    TbatchTempFiles(std::string_view workflowBytes, std::string_view listBytes);
    ~TbatchTempFiles();
    TbatchTempFiles(const TbatchTempFiles&) = delete;
    TbatchTempFiles& operator=(const TbatchTempFiles&) = delete;

    const std::string& workflowFile() const { return workflowFile_; }
    const std::string& listFile() const { return listFile_; }

private:
    std::string workflowFile_;
    std::string listFile_;
};

// The driver and its arguments: program path first. An empty output folder
// means each photo's own folder.
std::vector<std::string> batchDriverArguments(const std::string& programFolder, const std::string& workflowFile,
                                              const std::string& listFile, const std::string& outputFolder,
                                              const std::string& outputFormat);

// "#done k/n": true with the two numbers, blanks around them allowed. The
// first "/" of the whole line separates them, so a "/" before "#done"
// makes the line no done line.
bool parseDoneLine(std::string_view line, int& total, int& done);

// What the dialog shows before the batch starts, read back from the
// workflow file.
struct TbatchSummary {
    // Colour, rotate, resize, sharpen, noise, black and white, watermark.
    std::array<bool, 7> toolsUsed{};
    std::string outputFormat = ".jpg";
    std::string formatName = "JPEG";
    std::string outputFolder;  // empty: each photo's own folder
    std::string iccprofile;    // empty: no conversion
    std::string renderingIntent;
    bool blackPoint = false;
};
TbatchSummary readBatchSummary(const std::string& workflowFile);

// The driver's output as it arrives: cut into lines (a line split across
// two reads still counts), done lines counted, failed photos noted.
class TbatchProgress {
public:
    struct Tdone {
        int done;
        int total;
    };
    // The done lines completed by this chunk.
    std::vector<Tdone> feed(std::string_view chunk);
    // The last line when the output ended without a line break.
    std::vector<Tdone> finish();

    int doneLines() const { return doneLines_; }
    const std::vector<std::string>& failedPhotos() const { return failed_; }
    // The driver's reasons for photos it did not run: an output that would
    // replace a listed photo or an earlier photo's output.
    const std::vector<std::string>& clashes() const { return clashes_; }
    // The driver's last line, which names the reason when it gave up.
    const std::string& lastLine() const { return lastLine_; }

private:
    std::optional<Tdone> takeLine(std::string line);

    std::string pending_;
    int doneLines_ = 0;
    std::vector<std::string> failed_;
    std::vector<std::string> clashes_;
    std::string lastLine_;
};

// How a batch that was not cancelled ended, and which photos stay in the
// to-do list: the ones that got no output (failed, or never reached).
struct TbatchOutcome {
    bool complete = false;
    int failed = 0;  // photos without an output
    std::vector<std::string> keptPhotos;
};
TbatchOutcome batchOutcome(const std::vector<std::string>& photos, const TbatchProgress& progress);

}  // namespace glimora
