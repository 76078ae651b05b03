#include "photoDetails.h"

#include <cmath>
#include <limits>
#include <optional>

#include "helpers/HelperFunctions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

constexpr int64_t kilobyte = 1024;
constexpr int64_t megabyte = 1048576;
constexpr int64_t gigabyte = 1073741824;

// bytes / unit in tenths, half to even, exact in integers (bytes > unit).
int64_t roundedTenths(int64_t bytes, int64_t unit) {
    const int64_t whole = bytes / unit;
    // whole * 10 is even, so rounding the fraction alone keeps the tie rule.
    return whole * 10 + rtl::roundHalfEven((bytes % unit) * 10, unit);
}

// "#.#": a zero decimal is dropped.
std::string tenthsText(int64_t tenths) {
    std::string text = rtl::IntToStr(tenths / 10);
    if (tenths % 10 != 0) text += "." + rtl::IntToStr(tenths % 10);
    return text;
}

// "#.##": at most two decimals, no trailing zeros or point. A value below
// one keeps its leading zero ("0.95"), which reads better than ".95".
std::string upToTwoDecimals(double value) {
    std::string text = rtl::FloatToStrFixed(value, 2);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

std::optional<double> exifReal(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0) return std::nullopt;
    const Exiv2::TypeId type = it->typeId();
    if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
        // From the fraction itself: Exiv2's own float is single precision.
        const Exiv2::Rational fraction = it->toRational(0);
        if (fraction.second == 0) return std::nullopt;
        return double(fraction.first) / double(fraction.second);
    }
    const double value = it->toFloat(0);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

int64_t exifInteger(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0) return 0;
    return it->toLong(0);
}

std::string exifText(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string() : it->toString();
}

// A missing focal length, F-number or shutter speed reads as -1 and ISO as
// 0: the values the image pack reports, which the "-" rules look for.
constexpr double missingReal = -1;

std::string isoText(int64_t iso) { return iso == 0 ? "-" : "ISO " + rtl::IntToStr(iso); }

std::string dashForMinusOne(const std::string& number, const std::string& prefix, const std::string& suffix) {
    return number == "-1" ? "-" : prefix + number + suffix;
}

// The shutter as "1/n" with t = 2^-APEX and n = round(1 / t). Speeds of
// a second or longer (and a missing value) round to "1/0", shown as "-".
std::string shutterText(double apex) {
    const double t = std::pow(2.0, -apex);
    const double perSecond = 1.0 / t;
    int64_t n = 0;
    if (std::isfinite(perSecond) && perSecond < double(std::numeric_limits<int32_t>::max()))
        n = rtl::roundHalfEven(perSecond);
    const std::string text = "1/" + rtl::IntToStr(n);
    return text == "1/0" ? "-" : text;
}

// Exposure compensation is stored in EV and shown in whole EV, the unit
// a camera's dial shows. The bias can be a genuine -1 EV, so absence is
// told by the tag, not by a -1 stand-in value.
std::string exposureBiasText(const std::optional<double>& ev) {
    if (!ev || std::fabs(*ev) > 1e6) return "-";
    return rtl::IntToStr(rtl::roundHalfEven(*ev)) + " EV";
}

}  // namespace

std::string formatFileSize(int64_t bytes) {
    if (bytes > gigabyte) return tenthsText(roundedTenths(bytes, gigabyte)) + " GB";
    if (bytes > megabyte) return tenthsText(roundedTenths(bytes, megabyte)) + " MB";
    if (bytes > kilobyte) return rtl::IntToStr(rtl::roundHalfEven(bytes, kilobyte)) + " KB";
    return rtl::IntToStr(bytes) + " bytes";
}

TphotoDetails failedPhotoDetails(const std::string& path) {
    TphotoDetails details;
    details.name = rtl::ChangeFileExt(rtl::ExtractFileName(path), " ");
    return details;
}

TphotoDetails photoDetails(const std::string& path, const std::string& inputFileType, int64_t width,
                           int64_t height, int64_t fileSize, const Exiv2::ExifData& exif) {
    TphotoDetails details = failedPhotoDetails(path);
    details.format = inputFileType;
    details.pixelSize = rtl::IntToStr(width) + " x " + rtl::IntToStr(height);
    details.fileSize = formatFileSize(fileSize);
    details.camera = exifText(exif, "Exif.Image.Model");
    details.iso = isoText(exifInteger(exif, "Exif.Photo.ISOSpeedRatings"));
    details.focalLength = dashForMinusOne(
        upToTwoDecimals(exifReal(exif, "Exif.Photo.FocalLength").value_or(missingReal)), "", " mm");
    details.exposureBias = exposureBiasText(exifReal(exif, "Exif.Photo.ExposureBiasValue"));
    details.aperture =
        dashForMinusOne(upToTwoDecimals(exifReal(exif, "Exif.Photo.FNumber").value_or(missingReal)), "f/", "");
    details.shutter = shutterText(exifReal(exif, "Exif.Photo.ShutterSpeedValue").value_or(missingReal));
    return details;
}

std::string defaultOutputName(const std::string& path) { return helpers::FileNameWithNewExt(path, "_vt"); }

}  // namespace glimora
