// layermetareader input tempPSD output
//
// Gives a layered PSD the metadata of the photo it was made from: the
// input's EXIF, IPTC and XMP go into the PSD's resources, with whatever
// the PSD already states taking precedence (its software tag, thumbnail,
// size, an XMP packet the engine was asked to include). The pixels are
// upright by now, so the orientation becomes 1. The result is written to
// a temporary file and renamed, so output may name the input.
// Exit status 0 on success, 1 with one line on standard error on failure;
// the output is then left as it was.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include <exiv2/exiv2.hpp>

#include "platform/rtl/TextFiles.h"

namespace {

struct TMetadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
};

// A photo whose metadata cannot be read contributes none.
TMetadata readMetadataOf(const std::string& path) {
    TMetadata metadata;
    try {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        metadata.exif = image->exifData();
        metadata.iptc = image->iptcData();
        metadata.xmp = image->xmpData();
    } catch (const Exiv2::AnyError&) {
    }
    return metadata;
}

template <class TData, class TKey>
void overlay(TData& base, const TData& over) {
    for (const auto& datum : over) {
        auto found = base.findKey(TKey(datum.key()));
        while (found != base.end()) {
            base.erase(found);
            found = base.findKey(TKey(datum.key()));
        }
    }
    for (const auto& datum : over) base.add(datum);
}

void setUpright(TMetadata& metadata) {
    auto orientation = metadata.exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != metadata.exif.end()) orientation->setValue("1");
    auto xmpOrientation = metadata.xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
    if (xmpOrientation != metadata.xmp.end()) xmpOrientation->setValue("1");
}

void copyMetadataIntoPsd(const std::string& input, const std::string& psd, const std::string& output) {
    TMetadata merged = readMetadataOf(input);
    // The input's thumbnail shows the photo before editing.
    Exiv2::ExifThumb(merged.exif).erase();

    rtl::TAtomicFile result(output);
    std::filesystem::copy_file(psd, result.tempPath(), std::filesystem::copy_options::overwrite_existing);
    auto target = Exiv2::ImageFactory::open(result.tempPath());
    if (target->imageType() != Exiv2::ImageType::psd) throw std::runtime_error(psd + " is not a PSD file");
    target->readMetadata();
    overlay<Exiv2::ExifData, Exiv2::ExifKey>(merged.exif, target->exifData());
    overlay<Exiv2::IptcData, Exiv2::IptcKey>(merged.iptc, target->iptcData());
    overlay<Exiv2::XmpData, Exiv2::XmpKey>(merged.xmp, target->xmpData());
    setUpright(merged);

    target->setExifData(merged.exif);
    target->setIptcData(merged.iptc);
    target->setXmpData(merged.xmp);
    target->writeMetadata();
    target.reset();
    result.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: layermetareader input tempPSD output\n");
        return 1;
    }
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
    int status = 0;
    try {
        copyMetadataIntoPsd(argv[1], argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "layermetareader: %s\n", e.what());
        status = 1;
    }
    Exiv2::XmpParser::terminate();
    return status;
}
