#pragma once
// The failure classes of the runtime layer. Console tools print
// "ClassName: message", so every class knows its own name.
#include <stdexcept>
#include <string>

namespace rtl {

// A message travels as a C string: a NUL byte inside it (from a value read
// out of a file) would cut it short, so it is written as "\0".
inline std::string withVisibleNulBytes(const std::string& message) {
    if (message.find('\0') == std::string::npos) return message;
    std::string out;
    for (const char c : message) out += c == '\0' ? std::string("\\0") : std::string(1, c);
    return out;
}

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(withVisibleNulBytes(message)) {}
    virtual const char* className() const noexcept { return "Exception"; }
};

#define RTL_EXCEPTION_CLASS(Name, Base)                                              \
    class Name : public Base {                                                         \
    public:                                                                            \
        explicit Name(const std::string& message) : Base(message) {}                   \
        const char* className() const noexcept override { return #Name; }             \
    };

// A text that is not the number or colour it should be.
RTL_EXCEPTION_CLASS(EConvertError, Exception)
// A file that cannot be read or written.
RTL_EXCEPTION_CLASS(EInOutError, Exception)
// A file that cannot be created.
RTL_EXCEPTION_CLASS(EFCreateError, Exception)
// A file that cannot be opened.
RTL_EXCEPTION_CLASS(EFOpenError, Exception)

#undef RTL_EXCEPTION_CLASS

// The class name of any exception: ours know theirs, others are "Exception".
inline const char* exceptionClassName(const std::exception& e) noexcept {
    if (auto* ours = dynamic_cast<const Exception*>(&e)) return ours->className();
    return "Exception";
}

}  // namespace rtl
