/*
 * Writes one uncompressed 16-bit, one-sample-per-pixel TIFF with DNG tags set, row by row through
 * libtiff, and reports whether opening and every scanline write succeeded.
 */
#pragma once
// A small camera RAW file made at test time: a DNG (TIFF-based, like CR2,
// NEF and ARW) holding a Bayer mosaic, written with libtiff.
#include <tiffio.h>

#include <string>
#include <vector>

namespace testsupport {

// False when libtiff cannot open the path or any row fails to write; otherwise true.
inline bool writeTinyDng(const std::string& path, int width = 64, int height = 48, int orientation = 1) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(t, TIFFTAG_MAKE, "Vantorell");
    TIFFSetField(t, TIFFTAG_MODEL, "TestCam");
    // A 2x2 repeat, so the four pattern bytes give the colour of each cell, row by row.
    uint16_t dim[2] = {2, 2};
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    uint8_t pattern[4] = {0, 1, 1, 2};  // RGGB
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Vantorell TestCam");
    float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    float neutral[3] = {0.5f, 1.0f, 0.7f};
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    uint32_t white = 65535;
    TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, &white);
    // One row buffer is refilled and reused for every line.
    std::vector<uint16_t> row(static_cast<std::size_t>(width));
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        // For example x = 2, y = 1 gives 2300; the modulo keeps every sample below 60000, under
        // the white level.
        for (int x = 0; x < width; ++x) row[std::size_t(x)] = uint16_t((x * 1000 + y * 300) % 60000);
        // A failed row ends the outer loop, since its condition checks ok.
        ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) >= 0;
    }
    // Closed even after a failed write.
    TIFFClose(t);
    return ok;
}

}  // namespace testsupport
