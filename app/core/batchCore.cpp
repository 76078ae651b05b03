/*
 * Builds the two temporary files a batch run needs, forms the driver's argument list, and reads
 * back both the workflow file and the driver's output. Driver output enters through
 * TbatchProgress::feed, which buffers partial lines and passes each whole line to takeLine.
 * takeLine sorts each line into failed photos, clash reasons or done lines, the last checked by
 * parseDoneLine. When the output ends, finish flushes a last line that has no line break.
 * batchOutcome then combines the done-line count and the failed list with the photo list to decide
 * which photos stay.
 */
#include "app/core/batchCore.h"

#include <algorithm>
#include <set>

#include "app/core/workflowWriter.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

// Readable and writable by the owner alone.
constexpr mode_t PrivateFileMode = 0600;

// A fresh temporary name that nobody else holds: a taken name (or a link
// planted under it) makes the exclusive creation fail, and a new name is
// tried.
std::string createTempFile(std::string_view bytes) {
    // Three attempts in all. A failure rethrows at once when no file exists under the name, since
    // the cause was then not a taken name, and rethrows after the third failure whatever the
    // cause.
    for (int attempt = 0;; ++attempt) {
        const std::string path = helpers::GetUniqueTempFileName();
        try {
            createNewFile(path, bytes, PrivateFileMode);
            return path;
        } catch (const rtl::EFCreateError&) {
            if (attempt == 2 || !rtl::FileExists(path)) throw;
        }
    }
}

// Any std::exception from rtl::StrToInt counts as not a number, so a malformed count makes
// parseDoneLine reject the line instead of throwing.
bool strictInt(const std::string& text, int& value) {
    try {
        value = rtl::StrToInt(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string batchListBytes(const std::vector<std::string>& paths) {
    std::string bytes;
    for (const auto& path : paths) {
        // The list file separates paths by CR LF alone, so a path spanning lines would split into
        // two entries.
        requireSingleLine(path, "photo path \"" + path + "\"");
        bytes += path;
        bytes += "\r\n";
    }
    return bytes;
}

TbatchTempFiles::TbatchTempFiles(std::string_view workflowBytes, std::string_view listBytes) {
    workflowFile_ = createTempFile(workflowBytes);
    // If the list file cannot be created, no destructor runs for this half-built object, so the
    // workflow file is removed here before the exception goes on.
    try {
        listFile_ = createTempFile(listBytes);
    } catch (...) {
        rtl::DeleteFile(workflowFile_);
        throw;
    }
}

TbatchTempFiles::~TbatchTempFiles() {
    rtl::DeleteFile(workflowFile_);
    rtl::DeleteFile(listFile_);
}

std::vector<std::string> batchDriverArguments(const std::string& programFolder, const std::string& workflowFile,
                                              const std::string& listFile, const std::string& outputFolder,
                                              const std::string& outputFormat) {
    // An empty output folder becomes the SameAsOriginal keyword, so the driver always gets six
    // arguments with the program path first.
    return {programFolder + "/" + BatchDriverName, workflowFile, listFile,
            outputFolder.empty() ? std::string(SameAsOriginal) : outputFolder, BatchPostfix, outputFormat};
}

bool parseDoneLine(std::string_view line, int& total, int& done) {
    done = 0;
    total = 0;
    const size_t a = line.find("#done");
    if (a == std::string_view::npos) return false;
    const size_t b = line.find('/');
    if (b == std::string_view::npos) return false;
    // Example: "#done 3/10" gives a = 0, doneStart = 5 and b = 7, so the trimmed done text is "3"
    // and the total text is "10".
    const size_t doneStart = a + 5;
    // When the first "/" lies before the end of "#done", the done text is left empty rather than
    // taking a substring with a wrapped length.
    const std::string doneText = b < doneStart ? std::string() : rtl::Trim(line.substr(doneStart, b - doneStart));
    const std::string totalText = rtl::Trim(line.substr(b + 1));
    int doneValue = 0, totalValue = 0;
    if (!strictInt(doneText, doneValue)) return false;
    done = doneValue;
    if (!strictInt(totalText, totalValue)) return false;
    total = totalValue;
    return true;
}

TbatchSummary readBatchSummary(const std::string& workflowFile) {
    const rtl::TIniFile ini(workflowFile);
    // Only the exact text "TRUE" counts, so a missing key, "true" or "1" all read as false.
    const auto isTrue = [&](const char* section, const char* key) { return ini.ReadString(section, key, "") == "TRUE"; };
    TbatchSummary s;
    s.toolsUsed = {isTrue("Glimora", "useColorTools"),   isTrue("Glimora", "useRotateTools"),
                   isTrue("Glimora", "useResizeTools"),  isTrue("Glimora", "useSharpenTools"),
                   isTrue("Glimora", "useDenoiseTools"), isTrue("BlackWhite", "bwconvert"),
                   isTrue("Watermark", "addWatermark")};
    s.outputFormat = ini.ReadString("Glimora", "batchFormat", ".jpg");
    // An extension outside this table keeps formatName at "JPEG", while outputFormat holds the
    // extension as written.
    static const std::pair<const char*, const char*> names[] = {
        {".jpg", "JPEG"}, {".tif", "TIFF"}, {".png", "PNG"}, {".psd", "PSD"}, {".bmp", "BMP"}};
    for (const auto& [ext, name] : names)
        if (s.outputFormat == ext) s.formatName = name;
    s.outputFolder = ini.ReadString("Glimora", "batchOutput", "");
    s.iccprofile = ini.ReadString("ColorManagement", "iccprofile", "");
    // Rendering intent and black point are read only when a profile is named; otherwise they stay
    // empty and false.
    if (!s.iccprofile.empty()) {
        s.renderingIntent = ini.ReadString("ColorManagement", "renderingIntent", "");
        s.blackPoint = isTrue("ColorManagement", "useBlackPoint");
    }
    return s;
}

std::optional<TbatchProgress::Tdone> TbatchProgress::takeLine(std::string line) {
    // Dropping a trailing CR makes CR LF lines match like LF lines. An empty line leaves lastLine
    // untouched.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return std::nullopt;
    // Failed and clash lines also become the last line, so the reason shown after a give-up is
    // whatever the driver printed last.
    lastLine_ = line;
    constexpr std::string_view failedPrefix = "#failed ";
    if (line.compare(0, failedPrefix.size(), failedPrefix) == 0) {
        // The rest after "#failed " is the photo path, kept as text for the exact match in
        // batchOutcome.
        failed_.push_back(line.substr(failedPrefix.size()));
        return std::nullopt;
    }
    if (line.rfind(ClashPrefix, 0) == 0) {
        // Clash lines are kept whole, prefix included.
        clashes_.push_back(line);
        return std::nullopt;
    }
    int total = 0, done = 0;
    if (!parseDoneLine(line, total, done)) return std::nullopt;
    // Only lines that parseDoneLine accepts are counted, and batchOutcome reads this count as the
    // number of photos finished in list order.
    ++doneLines_;
    return Tdone{done, total};
}

std::vector<TbatchProgress::Tdone> TbatchProgress::feed(std::string_view chunk) {
    pending_.append(chunk);
    std::vector<Tdone> accepted;
    size_t end;
    // Each pass removes one complete line and its LF from pending_, and a tail without LF waits
    // for the next chunk. For example, chunks "#done 1/" and "2\n" yield their done line only on
    // the second call.
    while ((end = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (auto done = takeLine(std::move(line))) accepted.push_back(*done);
    }
    return accepted;
}

std::vector<TbatchProgress::Tdone> TbatchProgress::finish() {
    std::vector<Tdone> accepted;
    // The exchange empties pending_, so a second finish adds nothing.
    if (auto done = takeLine(std::exchange(pending_, std::string()))) accepted.push_back(*done);
    return accepted;
}

TbatchOutcome batchOutcome(const std::vector<std::string>& photos, const TbatchProgress& progress) {
    TbatchOutcome outcome;
    const std::set<std::string> failed(progress.failedPhotos().begin(), progress.failedPhotos().end());
    // Example: 5 photos with 3 done lines, where the second photo failed, keeps photos 2, 4 and 5.
    // That makes failed 3 and complete false.
    const size_t finished = std::min(photos.size(), size_t(std::max(progress.doneLines(), 0)));
    for (size_t i = 0; i < photos.size(); ++i)
        if (i >= finished || failed.count(photos[i])) outcome.keptPhotos.push_back(photos[i]);
    outcome.failed = int(outcome.keptPhotos.size());
    outcome.complete = outcome.failed == 0;
    return outcome;
}

}  // namespace glimora
