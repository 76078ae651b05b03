#include "tools/batchdriver/BatchListFile.h"

#include "platform/rtl/TextFiles.h"

namespace batchdriver {

std::string batchListTextAsUtf8(std::string_view bytes) { return rtl::TextAsUtf8(bytes); }

std::vector<std::string> loadBatchList(const std::string& path) {
    return rtl::SplitLines(batchListTextAsUtf8(rtl::ReadFileBytes(path, rtl::MaxTextFileBytes)));
}

}  // namespace batchdriver
