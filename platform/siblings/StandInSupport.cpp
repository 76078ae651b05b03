/*
 * Shared plumbing for the command-line programs. It checks the argument count and reports errors
 * around a body, reads and writes pictures through the image pack, and copies a file so that it
 * appears under its target name only when complete.
 */
#include "platform/siblings/StandInSupport.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "helpers/HelperFunctions.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/rtl/Exceptions.h"

namespace standins {

int runStandIn(int argc, char** argv, std::size_t count, const std::string& usage,
               const std::function<void(const std::vector<std::string>&)>& body) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The count must match exactly. The usage text and any exception message go to standard
    // output, and both cases return 1.
    if (args.size() != count) {
        std::cout << usage << std::endl;
        return 1;
    }
    try {
        body(args);
        return 0;
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
    }
    return 1;
}

imagepack::TBitmap readPicture(const std::string& path) { return imagepack::loadBitmapFile(path); }

void writePicture(const std::string& path, const imagepack::TBitmap& picture) {
    imagepack::TFileType type = imagepack::fileTypeForExtension(path);
    // Unknown and PSD extensions fall back to BMP data, still written under the given name.
    if (type == imagepack::ioUnknown || type == imagepack::ioPSD) type = imagepack::ioBMP;
    imagepack::TIOParams params;
    imagepack::saveImageFile(path, picture, params, type);
}

void copyFile(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    const fs::path target(to);
    // The work file sits in the target's directory so that the rename stays within one file
    // system.
    const fs::path temporary = target.parent_path() / (".copy-" + helpers::NewGuidText() + ".tmp");
    std::error_code error;
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(temporary, target, error);
    if (error) {
        // On a failed copy or rename, the work file is removed, ignoring any error, before the
        // error is thrown.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw rtl::EInOutError("Cannot copy " + from + " to " + to + ": " + error.message());
    }
}

}  // namespace standins
