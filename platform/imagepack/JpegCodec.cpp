// JPEG through libjpeg-turbo. Errors and corrupt-data warnings become
// exceptions; the library must never print or exit on outside input.
#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <jpeglib.h>
#include <omp.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Codecs.h"

namespace imagepack::codec {

namespace {

// Progressive files may carry absurd numbers of scans meant to stall a
// decoder; real cameras and editors stay far below this.
constexpr int MaxProgressiveScans = 1000;

struct TJpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    // Level -1 is a warning: corrupt data, premature end. Treat it as an error
    // so that a damaged file never yields a silently partial picture.
    if (level < 0) onError(cinfo);
}

void onProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > MaxProgressiveScans) {
            auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
            std::snprintf(err->message, sizeof err->message, "too many progressive scans");
            std::longjmp(err->jump, 1);
        }
    }
}

void installErrorHandler(TJpegError& err, j_common_ptr cinfo) {
    cinfo->err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onError;
    err.mgr.emit_message = onMessage;
    err.message[0] = 0;
}

struct TFileCloser {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using TFile = std::unique_ptr<FILE, TFileCloser>;

bool startsWith(const jpeg_saved_marker_ptr m, const char* id, std::size_t len) {
    return m->data_length >= len && std::memcmp(m->data, id, len) == 0;
}

// IPTC sits in a Photoshop resource block (8BIM, id 0x0404) inside APP13.
std::string iptcFromPhotoshopBlock(const uint8_t* p, std::size_t n) {
    static const char header[] = "Photoshop 3.0";
    if (n < sizeof header || std::memcmp(p, header, sizeof header) != 0) return {};
    std::size_t pos = sizeof header;
    while (pos + 12 <= n) {
        if (std::memcmp(p + pos, "8BIM", 4) != 0) break;
        const unsigned id = (p[pos + 4] << 8) | p[pos + 5];
        const std::size_t nameLen = p[pos + 6];
        std::size_t q = pos + 6 + ((nameLen + 2) & ~std::size_t(1));  // padded Pascal name
        if (q + 4 > n) break;
        const std::size_t size = (std::size_t(p[q]) << 24) | (p[q + 1] << 16) | (p[q + 2] << 8) | p[q + 3];
        q += 4;
        if (size > n - q) break;
        if (id == 0x0404) return std::string(reinterpret_cast<const char*>(p + q), size);
        pos = q + size + (size & 1);
    }
    return {};
}

// Sequential Huffman coding spends at least one bit on each block's DC
// difference and one on its AC coefficients (an end-of-block code at the
// least), so the file must hold a quarter byte per 8 x 8 block of every
// component. A header claiming more blocks than that lies. Progressive
// and arithmetic coding can spend less; their cost still follows the
// data, since rows are only touched as they are decoded.
bool dataSuffices(j_decompress_ptr cinfo, FILE* file) {
    if (cinfo->progressive_mode || cinfo->arith_code) return true;
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo->num_components; ++c)
        blocks += uint64_t(cinfo->comp_info[c].width_in_blocks) * cinfo->comp_info[c].height_in_blocks;
    struct stat st {};
    return ::fstat(fileno(file), &st) != 0 || uint64_t(st.st_size) >= blocks / 4;
}

}  // namespace

TDecoded readJpeg(const std::string& path) {
    TFile file(std::fopen(path.c_str(), "rb"));
    if (!file) fail(path, "cannot be opened");

    jpeg_decompress_struct cinfo;
    TJpegError err;
    installErrorHandler(err, reinterpret_cast<j_common_ptr>(&cinfo));
    jpeg_progress_mgr progress{};
    progress.progress_monitor = onProgress;

    TDecoded out;
    std::vector<uint8_t> row;
    // Objects that must be released after a longjmp live outside its reach.
    std::unique_ptr<TCmykConverter> converter;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        fail(path, std::string("is not a readable JPEG: ") + err.message);
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    jpeg_stdio_src(&cinfo, file.get());
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 13, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    const int components = cinfo.num_components;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        cinfo.out_color_space = JCS_CMYK;
    else if (cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else
        cinfo.out_color_space = JCS_RGB;

    // Check the size before the decoder allocates anything large.
    // (A failure here is thrown past the setjmp: the decoder goes first.)
    if (!dataSuffices(&cinfo, file.get())) {
        const std::string size = std::to_string(cinfo.image_width) + " x " + std::to_string(cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        fail(path, "is not a readable JPEG: the file is too short for a picture of " + size + " pixels");
    }
    try {
        out.bitmap.allocateUninitialized(cinfo.image_width, cinfo.image_height);
    } catch (...) {
        jpeg_destroy_decompress(&cinfo);
        throw;
    }
    out.samplesPerPixel = cmyk ? 4 : components;
    out.bitsPerSample = cinfo.data_precision;

    for (auto m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && startsWith(m, "Exif\0\0", 6) && out.exifTiff.empty())
            out.exifTiff.assign(reinterpret_cast<const char*>(m->data) + 6, m->data_length - 6);
        else if (m->marker == JPEG_APP0 + 1 && startsWith(m, "http://ns.adobe.com/xap/1.0/", 29) && out.xmp.empty())
            out.xmp.assign(reinterpret_cast<const char*>(m->data) + 29, m->data_length - 29);
        else if (m->marker == JPEG_APP0 + 13 && out.iptcIim.empty())
            out.iptcIim = iptcFromPhotoshopBlock(m->data, m->data_length);
    }
    JOCTET* icc = nullptr;
    unsigned iccLen = 0;
    if (jpeg_read_icc_profile(&cinfo, &icc, &iccLen) && icc) {
        out.icc.assign(reinterpret_cast<const char*>(icc), iccLen);
        std::free(icc);
    }
    if (cinfo.saw_JFIF_marker && cinfo.X_density > 0 && cinfo.Y_density > 0) {
        out.resX = cinfo.X_density;
        out.resY = cinfo.Y_density;
        out.resUnit = cinfo.density_unit == 1   ? TResolutionUnit::Inch
                      : cinfo.density_unit == 2 ? TResolutionUnit::Centimetre
                                                : TResolutionUnit::None;
    }
    // Photoshop writes Adobe CMYK with inverted ink values.
    const bool inverted = cmyk && cinfo.saw_Adobe_marker;

    jpeg_start_decompress(&cinfo);
    TBitmap& bmp = out.bitmap;
    const JDIMENSION width = cinfo.output_width;
    if (cmyk) {
        // Rows are converted in batches so one colour transform serves many.
        converter = std::make_unique<TCmykConverter>(out.icc, inverted);
        constexpr int Batch = 32;
        row.resize(std::size_t(width) * 4 * Batch);
        while (cinfo.output_scanline < cinfo.output_height) {
            const int64_t y0 = cinfo.output_scanline;
            int got = 0;
            while (got < Batch && cinfo.output_scanline < cinfo.output_height) {
                JSAMPROW rows[1] = {row.data() + std::size_t(got) * width * 4};
                got += int(jpeg_read_scanlines(&cinfo, rows, 1));
            }
            converter->convert(row.data(), bmp.scanline(y0), int64_t(got) * width);
        }
        out.icc.clear();  // the pixels are sRGB now
    } else if (cinfo.output_components == 1) {
        row.resize(width);
        while (cinfo.output_scanline < cinfo.output_height) {
            uint8_t* d = bmp.scanline(cinfo.output_scanline);
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&cinfo, rows, 1);
            for (JDIMENSION x = 0; x < width; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = row[x];
        }
        out.icc.clear();  // a grey profile does not describe RGB pixels
    } else {
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = {bmp.scanline(cinfo.output_scanline)};
            jpeg_read_scanlines(&cinfo, rows, 1);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

namespace {

// Shared set-up of both encoders: 8-bit RGB, 4:4:4 sampling.
void setUpCompressor(jpeg_compress_struct& cinfo, const TBitmap& bitmap, int quality, bool optimize,
                     bool progressive, int64_t rows = -1) {
    cinfo.image_width = JDIMENSION(bitmap.width());
    cinfo.image_height = JDIMENSION(rows < 0 ? bitmap.height() : rows);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    cinfo.optimize_coding = optimize ? TRUE : FALSE;
    if (progressive) jpeg_simple_progression(&cinfo);
}

// Rows from first on, as many as the compressor's picture has.
void writeRows(jpeg_compress_struct& cinfo, const TBitmap& bitmap, int64_t first = 0) {
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {const_cast<uint8_t*>(bitmap.scanline(first + cinfo.next_scanline))};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
}

void checkEncodable(const TBitmap& bitmap, const std::string& path) {
    if (bitmap.empty()) fail(path, "cannot be written: the picture is empty");
    if (bitmap.width() > JPEG_MAX_DIMENSION || bitmap.height() > JPEG_MAX_DIMENSION)
        fail(path, "cannot be written: the picture is too large for JPEG");
}

// The IPTC records wrapped as Photoshop resource 0x0404 for APP13.
std::vector<uint8_t> photoshopBlockWithIptc(const std::vector<uint8_t>& iim) {
    static const char header[] = "Photoshop 3.0";
    std::vector<uint8_t> block(header, header + sizeof header);
    const uint8_t resource[] = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0};  // id, empty padded name
    block.insert(block.end(), resource, resource + sizeof resource);
    const uint32_t n = uint32_t(iim.size());
    const uint8_t size[] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    block.insert(block.end(), size, size + 4);
    block.insert(block.end(), iim.begin(), iim.end());
    if (n & 1) block.push_back(0);
    return block;
}

constexpr std::size_t MaxMarkerData = 65533;

// What goes into the header besides the tables: JFIF with the resolution,
// EXIF, XMP, the colour profile and IPTC.
struct THeaderData {
    std::vector<uint8_t> exif;
    std::vector<uint8_t> iim;
};

void setUpHeader(jpeg_compress_struct& cinfo, const TIOParams& params) {
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    cinfo.X_density = UINT16(std::clamp(params.dpiX, 1, 65535));
    cinfo.Y_density = UINT16(std::clamp(params.dpiY, 1, 65535));
}

// After jpeg_start_compress, before the first row.
void writeHeaderMarkers(jpeg_compress_struct& cinfo, const TIOParams& params, const THeaderData& header) {
    if (!header.exif.empty() && header.exif.size() + 6 <= MaxMarkerData) {
        std::vector<uint8_t> app1{'E', 'x', 'i', 'f', 0, 0};
        app1.insert(app1.end(), header.exif.begin(), header.exif.end());
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
    }
    if (!params.xmpPacket.empty()) {
        static const char ns[] = "http://ns.adobe.com/xap/1.0/";  // written with its NUL
        std::vector<uint8_t> app1(ns, ns + sizeof ns);
        app1.insert(app1.end(), params.xmpPacket.begin(), params.xmpPacket.end());
        if (app1.size() <= MaxMarkerData)
            jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
    }
    if (!params.iccProfile.empty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(params.iccProfile.data()),
                               unsigned(params.iccProfile.size()));
    if (!header.iim.empty()) {
        const std::vector<uint8_t> app13 = photoshopBlockWithIptc(header.iim);
        if (app13.size() <= MaxMarkerData)
            jpeg_write_marker(&cinfo, JPEG_APP0 + 13, app13.data(), unsigned(app13.size()));
    }
}

// Rows [first, first + rows) as a JPEG of their own in memory (standard
// sampling and tables, optimised when asked), with the JFIF and header
// markers when params and header are given. Errors come back as text: one
// thread's part of a parallel encoding may throw nothing out of its loop.
bool encodeToMemory(const TBitmap& bitmap, int64_t first, int64_t rows, int quality, bool optimize,
                    const TIOParams* params, const THeaderData* header, std::vector<uint8_t>& out,
                    std::string& error) {
    jpeg_compress_struct cinfo;
    TJpegError err;
    installErrorHandler(err, reinterpret_cast<j_common_ptr>(&cinfo));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        error = err.message;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    setUpCompressor(cinfo, bitmap, quality, optimize, false, rows);
    if (params && header) setUpHeader(cinfo, *params);
    jpeg_start_compress(&cinfo, TRUE);
    if (params && header) writeHeaderMarkers(cinfo, *params, *header);
    writeRows(cinfo, bitmap, first);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    out.assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

// The offset of the SOS marker of an encoded strip, after patching its
// frame height to the whole picture's; 0 when the layout is not the one
// libjpeg writes.
std::size_t startOfScan(std::vector<uint8_t>& jpeg, int64_t height) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        if (marker == 0xDA) return at;
        if (marker == 0xC0 && at + 7 <= jpeg.size()) {
            jpeg[at + 5] = uint8_t(height >> 8);
            jpeg[at + 6] = uint8_t(height);
        }
        at += 2 + ((std::size_t(jpeg[at + 2]) << 8) | jpeg[at + 3]);
    }
    return 0;
}

// The entropy-coded data of an encoded strip: after the SOS segment, up
// to the closing EOI.
std::pair<std::size_t, std::size_t> entropyData(const std::vector<uint8_t>& jpeg, std::size_t sos) {
    const std::size_t begin = sos + 2 + ((std::size_t(jpeg[sos + 2]) << 8) | jpeg[sos + 3]);
    return {begin, jpeg.size() - 2};
}

// Appends an encoded strip to the file: the first with its header (the
// frame height made the whole picture's and the restart interval added),
// each later one behind a restart marker, its entropy-coded data only.
// False when the strip is not laid out as libjpeg writes or the file
// refuses the bytes.
bool appendStrip(FILE* file, std::vector<uint8_t>& strip, int64_t index, int64_t height, int64_t interval) {
    const std::size_t sos = startOfScan(strip, height);
    if (sos == 0 || strip.size() < sos + 4 || strip[strip.size() - 2] != 0xFF || strip.back() != 0xD9) return false;
    const auto [begin, end] = entropyData(strip, sos);
    bool written = true;
    auto put = [&](const uint8_t* from, std::size_t n) { written = written && std::fwrite(from, 1, n, file) == n; };
    if (index == 0) {
        put(strip.data(), sos);
        const uint8_t dri[] = {0xFF, 0xDD, 0, 4, uint8_t(interval >> 8), uint8_t(interval)};
        put(dri, sizeof dri);
        put(strip.data() + sos, begin - sos);
    } else {
        const uint8_t rst[] = {0xFF, uint8_t(0xD0 + (index - 1) % 8)};
        put(rst, sizeof rst);
    }
    put(strip.data() + begin, end - begin);
    return written;
}

// Baseline JPEG with standard tables, encoded in horizontal strips of
// whole MCU rows (8 pixel rows: the writer samples 4:4:4) on several
// threads. Each strip starts with fresh DC predictions, which is exactly
// what a restart marker means: the strips joined with restart markers
// between them, and a restart interval of one strip, form one standard
// JPEG whose coefficients - and so whose decoded pixels - are those of the
// sequential encoding. A few strips a thread, written in order as they
// are done and then dropped, keep the encoded bytes held at any time
// small. False, with nothing written, when the picture is too small to
// gain.
bool writeInStrips(const std::string& path, const TBitmap& bitmap, const TIOParams& params,
                   const THeaderData& header) {
    const int threads = omp_get_max_threads();
    const int64_t mcuRows = (bitmap.height() + 7) / 8, mcusPerRow = (bitmap.width() + 7) / 8;
    constexpr int64_t LeastPixels = int64_t(1) << 20;  // below this the threads cost more than they save
    if (threads < 2 || mcuRows < 2 || bitmap.pixelCount() < LeastPixels) return false;
    constexpr int64_t StripsPerThread = 4;
    // The restart interval counts MCUs in 16 bits.
    const int64_t mostRowsPerStrip = 65535 / mcusPerRow;
    const int64_t rowsPerStrip =
        std::clamp<int64_t>((mcuRows + threads * StripsPerThread - 1) / (threads * StripsPerThread), 1,
                            mostRowsPerStrip);
    const int64_t strips = (mcuRows + rowsPerStrip - 1) / rowsPerStrip;
    if (strips < 2) return false;

    TFile file(std::fopen(path.c_str(), "wb"));
    if (!file) fail(path, "cannot be created");
    const int quality = std::clamp(params.jpegQuality, 1, 100);
    std::string error;  // the first failure, in strip order
#pragma omp parallel for ordered schedule(dynamic, 1)
    for (int64_t i = 0; i < strips; ++i) {
        const int64_t first = i * rowsPerStrip * 8;
        const int64_t rows = std::min(rowsPerStrip * 8, bitmap.height() - first);
        std::vector<uint8_t> strip;
        std::string stripError;
        const bool encoded =
            encodeToMemory(bitmap, first, rows, quality, false, &params, i == 0 ? &header : nullptr, strip, stripError);
#pragma omp ordered
        if (error.empty()) {
            if (!encoded)
                error = "cannot be written as JPEG: " + stripError;
            else if (!appendStrip(file.get(), strip, i, bitmap.height(), rowsPerStrip * mcusPerRow))
                error = "could not be written completely";
        }
    }
    const uint8_t eoi[] = {0xFF, 0xD9};
    if (error.empty() && std::fwrite(eoi, 1, sizeof eoi, file.get()) != sizeof eoi)
        error = "could not be written completely";
    FILE* raw = file.release();
    if (std::fclose(raw) != 0 && error.empty()) error = "could not be written completely";
    if (!error.empty()) fail(path, error);
    return true;
}

}  // namespace

void writeJpeg(const std::string& path, const TBitmap& bitmap, const TIOParams& params) {
    checkEncodable(bitmap, path);
    THeaderData header;
    try {
        header.exif = encodeExif(params, bitmap.width(), bitmap.height());
    } catch (const EImageError& e) {
        fail(path, std::string("cannot be written: ") + e.what());
    }
    header.iim = encodeIptc(params.iptc);

    // Progressive scans and optimised tables need the whole picture in one
    // encoder: those stay sequential.
    if (!params.jpegProgressive && !params.jpegOptimize) {
        if (writeInStrips(path, bitmap, params, header)) return;
    }

    TFile file(std::fopen(path.c_str(), "wb"));
    if (!file) fail(path, "cannot be created");
    jpeg_compress_struct cinfo;
    TJpegError err;
    installErrorHandler(err, reinterpret_cast<j_common_ptr>(&cinfo));
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        fail(path, std::string("cannot be written as JPEG: ") + err.message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file.get());
    setUpCompressor(cinfo, bitmap, std::clamp(params.jpegQuality, 1, 100), params.jpegOptimize,
                    params.jpegProgressive);
    setUpHeader(cinfo, params);
    jpeg_start_compress(&cinfo, TRUE);
    writeHeaderMarkers(cinfo, params, header);
    writeRows(cinfo, bitmap);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    FILE* raw = file.release();
    if (std::ferror(raw) != 0 || std::fclose(raw) != 0) fail(path, "could not be written completely");
}

std::vector<uint8_t> encodeJpegToMemory(const TBitmap& bitmap, int quality) {
    checkEncodable(bitmap, "(memory)");
    std::vector<uint8_t> out;
    std::string error;
    if (!encodeToMemory(bitmap, 0, bitmap.height(), quality, true, nullptr, nullptr, out, error))
        throw EImageError("JPEG encoding failed: " + error);
    return out;
}

}  // namespace imagepack::codec
