#pragma once
// The update log: one dated line per step, appended to a text file beside
// the program. Logging is best effort and never fails the update.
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
    TUpdateLog(std::string path, TStampFormat format) : path_(std::move(path)), format_(std::move(format)) {}
    // Appends "<date> <time> <text>" with CR LF, stamped with the local time.
    void add(std::string_view text) const noexcept;

private:
    std::string path_;
    TStampFormat format_;
};

}  // namespace webupdate
