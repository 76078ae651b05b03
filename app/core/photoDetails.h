#pragma once
// The texts of the information bar for the photo in the views, and the
// default name its edited version is saved under.
#include <cstdint>
#include <string>

#include <exiv2/exif.hpp>

namespace glimora {

// "1024 bytes", "2 KB", "1.5 MB", "3 GB": strict thresholds, gigabytes and
// megabytes with at most one decimal, rounded half to even.
std::string formatFileSize(int64_t bytes);

struct TphotoDetails {
    std::string name;          // bare file name, extension replaced by a blank
    std::string format;        // "JPEG", "TIFF"...
    std::string pixelSize;     // "1200 x 800"
    std::string fileSize;      // formatFileSize
    std::string camera;        // EXIF model as stored
    std::string iso;           // "ISO 200" or "-"
    std::string focalLength;   // "35.5 mm" or "-"
    std::string exposureBias;  // "-1 EV" or "-"
    std::string aperture;      // "f/2.8" or "-"
    std::string shutter;       // "1/120" or "-"
};

// fileSize is -1 when the file's size could not be read.
TphotoDetails photoDetails(const std::string& path, const std::string& inputFileType, int64_t width,
                           int64_t height, int64_t fileSize, const Exiv2::ExifData& exif);

// A photo that could not be opened: its name, nothing else.
TphotoDetails failedPhotoDetails(const std::string& path);

// The photo's bare name with "_vt" in place of its extension:
// "/p/holiday.final.jpg" -> "holiday.final_vt".
std::string defaultOutputName(const std::string& path);

}  // namespace glimora
