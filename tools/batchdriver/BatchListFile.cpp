/*
 * Reads the batch list file, with a size cap, as UTF-8 text and splits it into lines.
 */
#include "tools/batchdriver/BatchListFile.h"

#include "platform/rtl/TextFiles.h"

namespace batchdriver {

std::vector<std::string> loadBatchList(const std::string& path) {
    return rtl::SplitLines(rtl::TextAsUtf8(rtl::ReadFileBytes(path, rtl::MaxTextFileBytes)));
}

}  // namespace batchdriver
