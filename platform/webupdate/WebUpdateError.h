#pragma once
// The update component's one failure class: every failed check, download,
// verification, expansion or replacement throws it with a message for the
// log and the window.
#include "platform/rtl/Exceptions.h"

namespace webupdate {

class EWebUpdateError : public rtl::Exception {
public:
    explicit EWebUpdateError(const std::string& message) : rtl::Exception(message) {}
    const char* className() const noexcept override { return "EWebUpdateError"; }
};

}  // namespace webupdate
