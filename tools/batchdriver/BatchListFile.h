#pragma once
// The batch list: one input path per line, as the main program writes it.
#include <string>
#include <vector>

namespace batchdriver {

// The lines of the list file, read as UTF-8 (a UTF-16 list with its
// byte-order mark is converted): every line a job, empty ones too, none
// trimmed; a break after the last line makes no further line. Throws when
// the file cannot be read, is no regular file or is larger than a text
// file can sensibly be.
std::vector<std::string> loadBatchList(const std::string& path);

}  // namespace batchdriver
