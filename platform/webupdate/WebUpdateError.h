#pragma once
// The update component's failure classes: every failed check, download,
// verification, expansion or replacement throws EWebUpdateError with a
// message for the log and the window.
#include <cstring>
#include <string>

#include "platform/rtl/Exceptions.h"

namespace webupdate {

class EWebUpdateError : public rtl::Exception {
public:
    explicit EWebUpdateError(const std::string& message) : rtl::Exception(message) {}
    const char* className() const noexcept override { return "EWebUpdateError"; }
};

// The program folder cannot take the update's files: the one failure the
// user can mend, so the window names the folder.
class EFolderNotWritable : public EWebUpdateError {
public:
    // error: the errno value that says why (0: none given).
    explicit EFolderNotWritable(std::string folder, int error = 0)
        : EWebUpdateError("The folder " + folder + " cannot be written" +
                          (error != 0 ? std::string(": ") + std::strerror(error) : std::string())),
          folder_(std::move(folder)) {}
    const char* className() const noexcept override { return "EFolderNotWritable"; }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

// Another update holds the program folder, or may hold it (a staging
// folder this user cannot open): the message says which, and who can
// clear a dead one.
class EUpdateInTheWay : public EWebUpdateError {
public:
    explicit EUpdateInTheWay(const std::string& message) : EWebUpdateError(message) {}
    const char* className() const noexcept override { return "EUpdateInTheWay"; }
};

}  // namespace webupdate
