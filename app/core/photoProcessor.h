#pragma once
// What the editor's main window needs of the correction engine, so that the
// window's roads can also run against a stand-in engine in tests. The real
// one is the processor facade TvantorellProcessor.
#include <cstdint>
#include <string>

#include <exiv2/exif.hpp>

#include "engine/enginesettings.h"
#include "platform/imagepack/Bitmap.h"

namespace glimora {

class IphotoProcessor {
public:
    virtual ~IphotoProcessor() = default;

    virtual void initWithDefaults() = 0;
    virtual void setValue(const std::string& adjustment, const std::string& value) = 0;
    virtual std::string value(const std::string& adjustment) const = 0;
    virtual void openImageFile(const std::string& filename) = 0;
    virtual void saveImageFile(const std::string& filename) = 0;
    virtual bool isOKfile(const std::string& filename) = 0;
    virtual void setEngineSetup() = 0;
    virtual void setOutputSetup() = 0;
    virtual void processImageFile() = 0;
    virtual std::string inputFileType() const = 0;
    virtual void needFreshImage() = 0;

    // The fields the main window writes directly (crop, red eyes, saveRatio).
    virtual engine::TEngineSettings& engineSettings() = 0;
    // Layer 0 (the photo as opened) and layer 1 (the edited photo); the
    // views display them without a copy.
    virtual const imagepack::TBitmap& originalBitmap() const = 0;
    virtual const imagepack::TBitmap& editedBitmap() const = 0;
    // The working image's horizontal resolution and what the opened photo had.
    virtual int32_t currentDPI() const = 0;
    virtual int32_t orgXsize() const = 0;
    virtual int32_t orgYsize() const = 0;
    virtual int32_t orgDPI() const = 0;
    virtual const Exiv2::ExifData& exif() const = 0;
};

}  // namespace glimora
