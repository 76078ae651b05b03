#pragma once
// The colour conversion of the colour-management tool: from the photo's
// profile (given, embedded, or assumed sRGB / sRGB-curve grey) to an output
// profile, with LittleCMS.
#include <stdexcept>
#include <string>

#include "platform/siblings/IccBinderOptions.h"
#include "platform/siblings/RasterImage.h"

namespace siblings {

// A profile that cannot be read, does not fit the pixels, or cannot be
// linked to the output profile.
class EProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The photo converted to the output profile; colour model and channel
// count follow that profile, extra channels (alpha) are copied. The result
// carries the output profile when options.embedProfile, and keeps the
// photo's resolution. outputBytesPerSample 0 keeps the photo's depth.
TRasterImage convertToProfile(const TRasterImage& photo, const TIccBinderOptions& options,
                              int32_t outputBytesPerSample);

}  // namespace siblings
