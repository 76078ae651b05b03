#pragma once
// Downloads over http and https (libcurl), each capped at a size and in
// time (a deadline for the whole transfer and a lowest speed), with an
// abort flag that another thread may set at any time. A failure says what
// the server did: its HTTP status, or what it sent instead of the file, or
// (cut short or stalled) what it had sent by then, with its status and
// content type.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace webupdate {

struct TFetchSettings {
    std::string agent;  // the User-Agent header
    long connectTimeoutSeconds = 20;
    // Slower than this for lowSpeedTimeSeconds: given up.
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedTimeSeconds = 15;
    // The whole transfer ends by then, however it trickles.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    const std::atomic<bool>* abort = nullptr;  // set: the transfer stops at once
    // How a refusal names the size limit, after "is larger than ";
    // "" names it "the <maxBytes> bytes expected".
    std::string sizeLimitText;
};

// What the server said about the body it sent.
struct TFetchInfo {
    long status = 0;          // the HTTP status
    std::string reason;       // the status line's reason phrase ("Not Found"); "" when none
    std::string contentType;  // "" when the server named none
    // "text/html" or "no content type", for messages.
    std::string contentTypeText() const { return contentType.empty() ? "no content type" : contentType; }
    // "HTTP status 404 (Not Found)", for messages.
    std::string statusText() const;
    // What came instead of the file, for messages: "1234 bytes of
    // text/html, HTTP status 200 (OK)".
    std::string bodyText(int64_t bytes) const;
};

// (bytes so far, expected size)
using TFetchProgress = std::function<void(int64_t position, int64_t size)>;

// The body of url, at most maxBytes: a longer body is stopped as its bytes
// arrive, before any byte past maxBytes is kept. Throws EWebUpdateError on
// any network failure, an HTTP status of 400 or more, a larger body, the
// deadline, a stalled transfer, or an abort.
std::string fetchToMemory(const std::string& url, int64_t maxBytes, const TFetchSettings& settings,
                          TFetchInfo* info = nullptr);

// The body of url written to file (a new, empty file the caller opened for
// writing; it stays open), at most maxBytes, and synced; progress reports
// against expectedSize. Throws as fetchToMemory; a partial file stays for
// the caller to remove.
void fetchToFile(const std::string& url, int file, int64_t maxBytes, int64_t expectedSize,
                 const TFetchSettings& settings, const TFetchProgress& progress, TFetchInfo* info = nullptr);

}  // namespace webupdate
