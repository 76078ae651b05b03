#pragma once
#include "platform/rtl/Exceptions.h"

namespace imagepack {

// A photo that cannot be decoded, encoded or held; the message names the file.
class EImageError : public rtl::Exception {
public:
    explicit EImageError(const std::string& message) : rtl::Exception(message) {}
    const char* className() const noexcept override { return "EImageError"; }
};

}  // namespace imagepack
