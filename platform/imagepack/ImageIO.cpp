/*
 * Loads a photo by decoding it by its detected format, then fills the view's parameters in a fixed
 * order: metadata first, then resolution (JPEG reads it from the parsed EXIF), then colour-profile
 * conversion, then orientation (which reads and resets the EXIF tag). A decode that throws or
 * yields an empty bitmap leaves the parameters untouched. Saving hands a writer a temporary path
 * beside the target and renames it over the target only after the writer returns and no stop was
 * requested.
 */
#include "ImageIO.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>

#include <exiv2/exiv2.hpp>

#include "Codecs.h"
#include "Metadata.h"
#include "Orientation.h"
#include "PackSettings.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/StopRequest.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextFiles.h"
#include "platform/rtl/WorkFileRecorder.h"

namespace imagepack {

namespace codec {

// Always throws, with a message of the form: The file "<path>" <what>.
void fail(const std::string& path, const std::string& what) {
    throw EImageError("The file \"" + path + "\" " + what);
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, "cannot be opened");
    in.seekg(0, std::ios::end);
    // tellg gives -1 when the stream cannot report a position, which the next check turns into an
    // error.
    const std::streamoff size = in.tellg();
    if (size < 0) fail(path, "cannot be read");
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    // A zero-length file skips the read and returns an empty vector.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) fail(path, "cannot be read");
    return bytes;
}

}  // namespace codec

namespace {

using codec::TDecoded;
using codec::TResolutionUnit;

// Both RAW kinds go to LibRaw with the view's RAW options; the reader is also told whether to
// orient, and reports this through orientationApplied.
TDecoded decode(const std::string& path, TFileType type, const TIOParams& params) {
    switch (type) {
        case ioJPEG: return codec::readJpeg(path);
        case ioPNG: return codec::readPng(path);
        case ioTIFF: return codec::readTiff(path);
        case ioBMP: return codec::readBmp(path);
        case ioPSD: return codec::readPsd(path);
        case ioGIF: return codec::readGif(path);
        case ioJP2: return codec::readJp2(path);
        case ioRAW:
        case ioRAWDLL: return codec::readRaw(path, params.raw, params.autoOrientation);
        default: codec::fail(path, "is not in an image format that can be read");
    }
}

// Metadata blobs as the decoders found them into Exiv2's model. Damaged
// metadata is dropped: it must not cost the photo.
void parseMetadata(const std::string& path, TDecoded& d, TIOParams& params) {
    // The fields are cleared first so nothing from an earlier load survives a file without
    // metadata or a parse error.
    initialiseMetadataLibrary();
    params.exif.clear();
    params.iptc.clear();
    params.xmpPacket.clear();
    try {
        // Either Exiv2 reads the file itself, or the blobs the decoder extracted are parsed.
        if (d.metadataFromFile) {
            auto image = Exiv2::ImageFactory::open(path);
            image->readMetadata();
            params.exif = image->exifData();
            params.iptc = image->iptcData();
            params.xmpPacket = image->xmpPacket();
        } else {
            if (!d.exifTiff.empty())
                Exiv2::ExifParser::decode(params.exif, reinterpret_cast<const Exiv2::byte*>(d.exifTiff.data()),
                                          uint32_t(d.exifTiff.size()));
            if (!d.iptcIim.empty())
                Exiv2::IptcParser::decode(params.iptc, reinterpret_cast<const Exiv2::byte*>(d.iptcIim.data()),
                                          uint32_t(d.iptcIim.size()));
            params.xmpPacket = d.xmp;
        }
    } catch (const std::exception&) {
        params.exif.clear();
        params.iptc.clear();
    }
    // Runs in every case, including after a parse error.
    removeImageStructureTags(params.exif);
}

// Dots per inch from a value in some unit; 0 when there is none.
int32_t toDpi(double value, TResolutionUnit unit) {
    // The negated comparison also rejects NaN; the cap keeps even the centimetre result (2.54e7)
    // inside int32_t. Example: 118.11 per cm gives 299.999 and rounds to 300.
    if (!(value > 0) || value > 1e7) return 0;
    switch (unit) {
        case TResolutionUnit::Inch: return int32_t(rtl::roundHalfEven(value));
        case TResolutionUnit::Centimetre: return int32_t(rtl::roundHalfEven(value * 2.54));
        case TResolutionUnit::Metre: return int32_t(rtl::roundHalfEven(value * 0.0254));
        default: return 0;
    }
}

// JPEG files follow the EXIF resolution when it has one, as ImageMagick does.
void exifResolution(const Exiv2::ExifData& exif, TDecoded& d) {
    auto x = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
    auto y = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
    // Both axes must be present and non-empty, or the decoder's values stand.
    if (x == exif.end() || y == exif.end() || x->count() == 0 || y->count() == 0) return;
    const double rx = x->toFloat(), ry = y->toFloat();
    if (!(rx > 0) || !(ry > 0)) return;
    auto u = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
    // A missing unit tag counts as 2 (inch); 3 is centimetre and any other value keeps the
    // decoder's resolution.
    const long unit = (u != exif.end() && u->count() > 0) ? u->toLong() : 2;
    if (unit != 2 && unit != 3) return;
    d.resX = rx;
    d.resY = ry;
    d.resUnit = unit == 3 ? TResolutionUnit::Centimetre : TResolutionUnit::Inch;
}

void setResolution(const TDecoded& d, TIOParams& params) {
    // Each axis falls back to the default on its own; the common dpi follows the horizontal value,
    // so 300 by 0 gives 300, the default and 300.
    int32_t x = toDpi(d.resX, d.resUnit), y = toDpi(d.resY, d.resUnit);
    const int32_t fallback = defaultResolution();
    if (x <= 0) x = fallback;
    if (y <= 0) y = fallback;
    params.dpiX = x;
    params.dpiY = y;
    params.dpi = x;
}

TBitmap load(const std::string& path, TIOParams& params) {
    const TFileType type = detectFileFormat(path);
    TDecoded d = decode(path, type, params);
    // Checked before any parameter is written.
    if (d.bitmap.empty()) codec::fail(path, "holds no picture");

    parseMetadata(path, d, params);
    // Only JPEG lets the EXIF resolution override the one the decoder found.
    if (type == ioJPEG) exifResolution(params.exif, d);
    setResolution(d, params);

    // Only RGB sources are converted; the profile is then cleared, so iccProfile stays non-empty
    // only when the pixels are still in that profile.
    if (colorManagement() && !d.icc.empty() && d.samplesPerPixel == 3) {
        codec::convertProfileToSrgb(d.bitmap, d.icc);
        d.icc.clear();
    }
    params.iccProfile = d.icc;

    if (params.autoOrientation) {
        // Pixels a decoder already turned are not turned again; the tag is set to 1 in either case
        // so a later save does not rotate them twice.
        if (!d.orientationApplied) applyExifOrientation(d.bitmap, exifOrientation(params.exif));
        setExifOrientationIfPresent(params.exif, 1);
    }
    params.fileType = type;
    params.samplesPerPixel = d.samplesPerPixel;
    params.bitsPerSample = d.bitsPerSample;
    return std::move(d.bitmap);
}

// Writes through a temporary file beside the target, then renames it over.
// A link as the target stays and the file it names is replaced; a device,
// FIFO, socket or folder is refused before anything is written.
//
// The temporary file ".<name>.<GUID>.tmp" is a locked work file
// (rtl::TLockedWorkFile): held under an flock until the rename, and told
// to the program's recorder, if it installed one.
void writeReplacing(const std::string& path, const std::function<void(const std::string&)>& write) {
    const std::string target = rtl::WritableTarget(path);
    const std::string temp =
        rtl::ExtractFilePath(target) + "." + rtl::ExtractFileName(target) + "." + helpers::NewGuidText() + ".tmp";
    const rtl::TLockedWorkFile work(temp);
    if (!work.created()) codec::fail(path, std::string("cannot be written: ") + std::strerror(work.error()));
    try {
        write(temp);
        // A stopped run leaves the target as it was.
        rtl::CheckStopRequest();
        if (std::rename(temp.c_str(), target.c_str()) != 0) codec::fail(path, "cannot be replaced");
    } catch (const EImageError& e) {
        std::remove(temp.c_str());
        // The writers only know the temporary name; the user knows the target.
        std::string message = e.what();
        // Every occurrence of the temporary name is swapped for the path; the next search starts
        // past the inserted path. Example: a message naming the temporary file twice ends up
        // naming the target twice.
        for (auto at = message.find(temp); at != std::string::npos; at = message.find(temp, at + path.size()))
            message.replace(at, temp.size(), path);
        throw EImageError(message);
    } catch (...) {
        std::remove(temp.c_str());
        throw;
    }
}

}  // namespace

// The params are written only once decoding has produced a picture; see load.
TBitmap loadImageFile(const std::string& path, TIOParams& params) { return load(path, params); }

TBitmap loadBitmapFile(const std::string& path) {
    // Scratch parameters mean default RAW options and automatic orientation; what the load finds
    // is discarded.
    TIOParams scratch;
    return load(path, scratch);
}

TFileType fileTypeForExtension(const std::string& path) {
    // Only the name is looked at, lowercased, so ".JPG" gives ioJPEG; ".gif" or a missing
    // extension gives ioUnknown, which saveImageFile refuses.
    const std::string ext = rtl::LowerCase(rtl::ExtractFileExt(path));
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe") return ioJPEG;
    if (ext == ".tif" || ext == ".tiff") return ioTIFF;
    if (ext == ".png") return ioPNG;
    if (ext == ".bmp") return ioBMP;
    if (ext == ".psd") return ioPSD;
    return ioUnknown;
}

void saveImageFile(const std::string& path, const TBitmap& bitmap, TIOParams& params, TFileType type) {
    // Checked before any temporary file is created.
    if (bitmap.empty()) codec::fail(path, "cannot be written: the picture is empty");
    writeReplacing(path, [&](const std::string& temp) {
        switch (type) {
            case ioJPEG: codec::writeJpeg(temp, bitmap, params); break;
            case ioTIFF: codec::writeTiff(temp, bitmap, params); break;
            case ioPNG: codec::writePng(temp, bitmap, params); break;
            case ioBMP: codec::writeBmp(temp, bitmap, params); break;
            case ioPSD: {
                // A default layer around a copy of the bitmap, so the PSD writer sees one visible
                // layer at (0, 0).
                TImageLayer single;
                single.bitmap = bitmap;
                codec::writePsd(temp, {&single}, params);
                break;
            }
            // Thrown inside the writer, so the temporary file is removed before the error leaves.
            default: codec::fail(path, "cannot be written in that format");
        }
    });
    // Recorded only after the rename succeeded.
    params.fileType = type;
}

void saveBitmapFile(const std::string& path, const TBitmap& bitmap) {
    TIOParams scratch;
    // An unknown extension ends in the "cannot be written in that format" error.
    saveImageFile(path, bitmap, scratch, fileTypeForExtension(path));
}

void saveLayeredPsd(const std::string& path, const std::vector<const TImageLayer*>& layers, TIOParams& params) {
    writeReplacing(path, [&](const std::string& temp) { codec::writePsd(temp, layers, params); });
    // As in saveImageFile, the type is recorded only after a successful write.
    params.fileType = ioPSD;
}

}  // namespace imagepack
