#pragma once
// EXIF, IPTC and XMP helpers over Exiv2's model, for the pack and callers.
#include <cstdint>
#include <string>

#include <exiv2/exif.hpp>

#include "IOParams.h"

namespace imagepack {

// Exiv2 is set up once per process (thread-safe XMP, no console output).
void initialiseMetadataLibrary();

// Orientation 1..8 from the EXIF, 1 when missing or out of range.
int32_t exifOrientation(const Exiv2::ExifData& exif);
// Sets the tag when the EXIF holds one already.
void setExifOrientationIfPresent(Exiv2::ExifData& exif, int32_t orientation);

// Removes the tags that describe a file's own pixel layout (strips, tiles,
// samples...): they belong to the file they came from, not to the photo.
void removeImageStructureTags(Exiv2::ExifData& exif);

// Makes the EXIF fit to be written: entries of no TIFF field type are left
// out, and tags that belong in the EXIF directory but were found in the
// first one move there (the EXIF directory's own copy wins). Every other
// entry stays as it is.
void fitExifForWriting(Exiv2::ExifData& exif);

}  // namespace imagepack
