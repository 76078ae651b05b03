#pragma once
// The update log: one dated line per step, appended to a text file beside
// the program, or to a second file where that cannot be written (a
// program folder the user cannot write is a reason an update fails, and
// the log must say so somewhere; a FIFO or anything else that is no
// regular file in the log's place is left as it is, and never waited on).
// Logging never fails the update. The log
// beside the program is made 0644, and 0664 where its folder is the
// group's to write, so that every member of a group that shares the
// installation writes to the one log; the second file is the user's own.
#include <ctime>
#include <string>
#include <string_view>

namespace webupdate {

// Date and time forms as the component's settings give them: "dd", "mm",
// "yyyy" in the date form, "hh", "nn" in the time form; "/" in the date
// form stands for the date separator, ":" in the time form for the time
// separator.
struct TStampFormat {
    std::string dateFormat = "dd/mm/yyyy";
    std::string dateSeparator = "/";
    std::string timeFormat = "hh:nn";
    std::string timeSeparator = ":";
};

// "13/12/2026 18:05" for the default forms.
std::string formatStamp(const std::tm& when, const TStampFormat& format);

class TUpdateLog {
public:
    // fallbackPath: "" for none; its folders are made (private) when needed.
    TUpdateLog(std::string path, TStampFormat format, std::string fallbackPath = "")
        : path_(std::move(path)), format_(std::move(format)), fallbackPath_(std::move(fallbackPath)) {}
    // Appends "<date> <time> <text>" with CR LF, stamped with the local
    // time. The file the line went to; "" when it went nowhere.
    std::string add(std::string_view text) const noexcept;

private:
    std::string path_;
    TStampFormat format_;
    std::string fallbackPath_;
};

}  // namespace webupdate
