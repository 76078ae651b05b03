#pragma once
// Reading and writing photo files. Readers detect the format by content
// and convert every input to 8-bit RGB (plus alpha where the file has it);
// writers write to a temporary file beside the target and rename it into
// place, so a failure never leaves a half-written file. Failures throw
// EImageError with a message naming the file.
#include <string>
#include <vector>

#include "Bitmap.h"
#include "FileFormat.h"
#include "IOParams.h"
#include "ImageView.h"

namespace imagepack {

// Loads the photo and fills the input side of the parameters: file type,
// samples and bits, resolution (default when the file states none), EXIF,
// IPTC, XMP, ICC. Uses params.raw and params.autoOrientation.
TBitmap loadImageFile(const std::string& path, TIOParams& params);

// Loads only the pixels (orientation applied); no parameters touched.
TBitmap loadBitmapFile(const std::string& path);

// The output type a file name's extension asks for (jpg, jpeg, jpe, tif,
// tiff, png, bmp, psd; any case), ioUnknown for any other.
TFileType fileTypeForExtension(const std::string& path);

// Writes the bitmap as JPEG, TIFF, PNG, BMP or a one-layer PSD, with the
// parameters' output settings and metadata, and records the type in
// params.fileType. Other types throw.
void saveImageFile(const std::string& path, const TBitmap& bitmap, TIOParams& params, TFileType type);

// Writes the layers (bottom first) as a layered PSD with their names,
// visibility, positions and alpha, and a composite of the visible ones.
void saveLayeredPsd(const std::string& path, const std::vector<const TImageLayer*>& layers, TIOParams& params);

// Writes with default parameters, by the extension.
void saveBitmapFile(const std::string& path, const TBitmap& bitmap);

}  // namespace imagepack
