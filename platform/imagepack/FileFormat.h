#pragma once
// File types as the engine compares them, detected from a file's content.
#include <string>

namespace imagepack {

enum TFileType : int {
    ioUnknown = 0,
    ioTIFF = 1,
    ioGIF = 2,
    ioJPEG = 3,
    ioBMP = 5,
    ioPNG = 8,
    ioAVI = 15,      // not a photo
    ioPS = 17,       // PostScript, not a photo
    ioPDF = 18,      // not a photo
    ioRAW = 20,      // camera RAW
    ioWMV = 22,      // Windows Media, not a photo
    ioMPEG = 23,     // not a photo
    ioPSD = 24,
    ioJP2 = 25,      // JPEG 2000
    ioRAWDLL = 4096  // camera RAW recognised through the RAW library
};

// The type of the file's content, ioUnknown when it is none of the above.
// Throws imagepack::EImageError naming the file when it cannot be read.
TFileType detectFileFormat(const std::string& path);

}  // namespace imagepack
