#pragma once
// The batch list: one input path per line, as the main program writes it.
#include <string>
#include <string_view>
#include <vector>

namespace batchdriver {

// The file's text as UTF-8: a UTF-8 byte-order mark is dropped, a UTF-16
// one (FF FE little-endian, FE FF big-endian) makes the rest UTF-16, which
// is converted. Text without a mark is taken byte for byte.
std::string batchListTextAsUtf8(std::string_view bytes);

// The lines of the list file: every line a job, empty ones too, none
// trimmed; a break after the last line makes no further line. Throws when
// the file cannot be read, is no regular file or is larger than a text
// file can sensibly be.
std::vector<std::string> loadBatchList(const std::string& path);

}  // namespace batchdriver
