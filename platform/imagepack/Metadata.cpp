#include "Metadata.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <mutex>
#include <vector>

#include "Codecs.h"
#include "PackSettings.h"

namespace imagepack {

namespace {

std::mutex xmpLock;

void lockXmp(void*, bool lock) {
    if (lock)
        xmpLock.lock();
    else
        xmpLock.unlock();
}

}  // namespace

void initialiseMetadataLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmp, nullptr);
    });
}

int32_t exifOrientation(const Exiv2::ExifData& exif) {
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (it == exif.end() || it->count() == 0) return 1;
    const long value = it->toLong();
    return (value >= 1 && value <= 8) ? int32_t(value) : 1;
}

void setExifOrientationIfPresent(Exiv2::ExifData& exif, int32_t orientation) {
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (it != exif.end()) *it = uint16_t(orientation);
}

void removeImageStructureTags(Exiv2::ExifData& exif) {
    static const char* const keys[] = {
        "Exif.Image.NewSubfileType",   "Exif.Image.SubfileType",     "Exif.Image.ImageWidth",
        "Exif.Image.ImageLength",      "Exif.Image.BitsPerSample",   "Exif.Image.Compression",
        "Exif.Image.PhotometricInterpretation", "Exif.Image.FillOrder", "Exif.Image.StripOffsets",
        "Exif.Image.SamplesPerPixel",  "Exif.Image.RowsPerStrip",    "Exif.Image.StripByteCounts",
        "Exif.Image.PlanarConfiguration", "Exif.Image.Predictor",    "Exif.Image.ColorMap",
        "Exif.Image.TileWidth",        "Exif.Image.TileLength",      "Exif.Image.TileOffsets",
        "Exif.Image.TileByteCounts",   "Exif.Image.SubIFDs",         "Exif.Image.ExtraSamples",
        "Exif.Image.SampleFormat",     "Exif.Image.JPEGTables",      "Exif.Image.YCbCrSubSampling",
        "Exif.Image.YCbCrPositioning", "Exif.Image.YCbCrCoefficients", "Exif.Image.InkSet",
        "Exif.Image.InterColorProfile", "Exif.Image.XMLPacket",      "Exif.Image.IPTCNAA",
        "Exif.Image.ImageResources",   "Exif.Image.JPEGInterchangeFormat",
        "Exif.Image.JPEGInterchangeFormatLength", "Exif.Image.DNGVersion",
    };
    for (const char* key : keys) {
        auto it = exif.findKey(Exiv2::ExifKey(key));
        while (it != exif.end()) {
            exif.erase(it);
            it = exif.findKey(Exiv2::ExifKey(key));
        }
    }
}

namespace {

// The twelve field types of TIFF 6 (BYTE .. DOUBLE). An entry of any other
// type (type 0, say, which some raw developers write) has no size a reader
// can rely on: libtiff refuses the directory that holds it, and ExifTool
// drops a directory that starts with one.
bool hasTiffFieldType(const Exiv2::Exifdatum& datum) {
    const int type = int(datum.typeId());
    return type >= Exiv2::unsignedByte && type <= Exiv2::tiffDouble;
}

// Tags that the EXIF standard places in the EXIF directory. Readers of the
// first directory (libtiff among them) do not know them there.
bool isExifDirectoryTag(uint16_t tag) {
    static const std::vector<uint16_t> tags = [] {
        std::vector<uint16_t> list;
        for (const Exiv2::TagInfo* info = Exiv2::ExifTags::tagList("Photo"); info->tag_ != 0xffff; ++info)
            list.push_back(info->tag_);
        std::sort(list.begin(), list.end());
        return list;
    }();
    return std::binary_search(tags.begin(), tags.end(), tag);
}

}  // namespace

void fitExifForWriting(Exiv2::ExifData& exif) {
    static const uint16_t InteroperabilityPointer = 0xa005;
    for (auto it = exif.begin(); it != exif.end();) {
        if (!hasTiffFieldType(*it)) {
            it = exif.erase(it);
            continue;
        }
        if (it->groupName() != "Image" || !isExifDirectoryTag(it->tag())) {
            ++it;
            continue;
        }
        // An EXIF tag found in the first directory moves to the EXIF
        // directory, unless that holds the tag already. The pointer to the
        // interoperability directory is rebuilt by the writer from the tags
        // of that directory; one in the first directory points nowhere.
        if (it->tag() != InteroperabilityPointer) {
            const Exiv2::ExifKey moved(it->tag(), "Photo");
            if (exif.findKey(moved) == exif.end()) {
                const Exiv2::Exifdatum datum(moved, &it->value());
                it = exif.erase(it);
                exif.add(datum);
                continue;
            }
        }
        it = exif.erase(it);
    }
}

namespace codec {

Exiv2::ExifData exifForOutput(const TIOParams& params, int64_t width, int64_t height) {
    initialiseMetadataLibrary();
    Exiv2::ExifData exif = params.exif;
    const std::string software = params.exifSoftware.empty() ? softwareName() : params.exifSoftware;
    if (exif.empty() && software.empty()) return exif;
    removeImageStructureTags(exif);
    fitExifForWriting(exif);
    if (!software.empty()) exif["Exif.Image.Software"] = software;
    exif["Exif.Image.XResolution"] = Exiv2::URational(uint32_t(std::max(params.dpiX, 1)), 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(uint32_t(std::max(params.dpiY, 1)), 1);
    exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
    if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != exif.end())
        exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
    if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension")) != exif.end())
        exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
    return exif;
}

std::vector<uint8_t> encodeExif(const TIOParams& params, int64_t width, int64_t height) {
    Exiv2::ExifData exif = exifForOutput(params, width, height);
    if (exif.empty()) return {};
    Exiv2::Blob blob;
    try {
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        // A JPEG segment holds at most 64 KiB: give up the bulkiest parts.
        if (blob.size() > 65500) {
            Exiv2::ExifThumb(exif).erase();
            auto note = exif.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
            if (note != exif.end()) exif.erase(note);
            blob.clear();
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        }
    } catch (const Exiv2::AnyError& e) {
        throw EImageError(std::string("EXIF data cannot be encoded: ") + e.what());
    }
    return std::vector<uint8_t>(blob.begin(), blob.end());
}

std::vector<uint8_t> encodeIptc(const Exiv2::IptcData& iptc) {
    if (iptc.empty()) return {};
    initialiseMetadataLibrary();
    Exiv2::DataBuf buf = Exiv2::IptcParser::encode(iptc);
    return std::vector<uint8_t>(buf.pData_, buf.pData_ + buf.size_);
}

}  // namespace codec
}  // namespace imagepack
