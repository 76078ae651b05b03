#pragma once
// Downloads over http and https (libcurl), each capped at a size, with
// connect and low-speed time-outs and an abort flag that another thread
// may set at any time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace webupdate {

struct TFetchSettings {
    std::string agent;  // the User-Agent header
    long connectTimeoutSeconds = 20;
    long lowSpeedTimeSeconds = 30;             // below 1 byte/s for this long: given up
    const std::atomic<bool>* abort = nullptr;  // set: the transfer stops at once
};

// (bytes so far, expected size)
using TFetchProgress = std::function<void(int64_t position, int64_t size)>;

// The body of url, at most maxBytes. Throws EWebUpdateError on any network
// failure, an HTTP status of 400 or more, a larger body, or an abort.
std::string fetchToMemory(const std::string& url, int64_t maxBytes, const TFetchSettings& settings);

// The body of url written to a new file at path (which must not exist), at
// most maxBytes; progress reports against expectedSize. Throws as
// fetchToMemory; a partial file stays for the caller to remove.
void fetchToFile(const std::string& url, const std::string& path, int64_t maxBytes, int64_t expectedSize,
                 const TFetchSettings& settings, const TFetchProgress& progress);

}  // namespace webupdate
