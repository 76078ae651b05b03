/*
 * Downloads one URL with libcurl, either into memory or into an open file descriptor. Both public
 * calls fill a Transfer and hand it to fetch, which sets the limits and callbacks. writeBody
 * counts and stores body bytes under maxBytes, onProgress polls the abort flag, and readHeader
 * keeps the last status line. After the transfer, fetch settles the outcome in a fixed order:
 * abort, then an HTTP status of 400 or more, then success, an oversized body, a write failure, and
 * any other curl error. Each failure throws EWebUpdateError with a message built from TFetchInfo.
 */
#include "platform/webupdate/HttpFetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Where the body goes and what it may cost.
struct Transfer {
    int64_t maxBytes = 0;
    int64_t received = 0;
    int64_t expectedSize = 0;
    std::string* memory = nullptr;
    int fd = -1;
    // Set once writeBody had to cut a chunk to stay under maxBytes, so fetch reports an oversized
    // body rather than a plain curl write error.
    bool tooLarge = false;
    int writeError = 0;  // why the body could not be written; 0 when it could
    const std::atomic<bool>* abort = nullptr;
    const TFetchProgress* progress = nullptr;
    TFetchInfo info;
};

// "HTTP/1.1 404 Not Found": the reason phrase follows the second blank.
std::string reasonPhrase(const std::string& statusLine) {
    const std::size_t first = statusLine.find(' ');
    // Example: "HTTP/1.1 404 Not Found\r\n" gives first 8 and second 12, and the reason "Not
    // Found" once the line end is trimmed; "HTTP/2 200\r\n" has no second blank and gives "".
    const std::size_t second = first == std::string::npos ? first : statusLine.find(' ', first + 1);
    if (second == std::string::npos) return "";
    std::string reason = statusLine.substr(second + 1);
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.pop_back();
    return reason;
}

// Keeps the last status line: after redirects, the one of the final answer.
size_t readHeader(char* data, size_t size, size_t count, void* user) {
    auto& statusLine = *static_cast<std::string*>(user);
    const std::string line(data, size * count);
    // Each response in a redirect chain sends its own status line, so the last one seen belongs to
    // the final answer; other header lines are ignored, and returning the full length tells curl
    // they were consumed.
    if (line.starts_with("HTTP/")) statusLine = line;
    return size * count;
}

long milliseconds(std::chrono::steady_clock::duration duration) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    // What fits under the limit is kept; the rest ends the transfer (a short
    // write), so no byte past the limit reaches the disk or the memory.
    const size_t offered = size * count;
    // Example: with maxBytes 100, received 90 and a 16-byte chunk, 10 bytes are kept and the
    // transfer is marked too large.
    const size_t length = size_t(std::min<int64_t>(int64_t(offered), transfer.maxBytes - transfer.received));
    if (length < offered) transfer.tooLarge = true;
    if (transfer.memory) {
        transfer.memory->append(data, length);
    } else {
        size_t done = 0;
        while (done < length) {
            const ssize_t written = ::write(transfer.fd, data + done, length - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                // A write of zero bytes is counted as a full disk; returning 0 makes curl stop
                // with a write error.
                transfer.writeError = written < 0 ? errno : ENOSPC;
                return 0;
            }
            done += size_t(written);
        }
    }
    transfer.received += int64_t(length);
    if (transfer.progress && *transfer.progress) (*transfer.progress)(transfer.received, transfer.expectedSize);
    // Returning less than was offered makes curl end the transfer; the bytes kept are already
    // counted and reported.
    return transfer.tooLarge ? 0 : length;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    // A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, so a set flag ends the
    // transfer at the next progress call.
    return transfer.abort && transfer.abort->load() ? 1 : 0;
}

void initialiseCurlOnce() {
    static std::once_flag once;
    // curl_global_init runs once for the process, before the first handle, whichever thread
    // fetches first.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void fetch(const std::string& url, const TFetchSettings& settings, Transfer& transfer) {
    initialiseCurlOnce();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) throw EWebUpdateError("Cannot start a download");
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, for the first request and for every redirect, with at most
    // five redirects.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, settings.agent.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, settings.lowSpeedBytesPerSecond);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, settings.lowSpeedTimeSeconds);
    if (settings.deadline != std::chrono::steady_clock::time_point::max()) {
        // The time left until the deadline becomes the timeout for the whole transfer; if none is
        // left, the fetch fails before connecting.
        const long left = milliseconds(settings.deadline - std::chrono::steady_clock::now());
        if (left <= 0) throw EWebUpdateError("No time was left to download " + url);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, left);
    }
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
    std::string statusLine;
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &statusLine);
    char curlError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlError);
    // Lets curl refuse up front a body whose announced length is already too large; writeBody
    // still enforces the cap for bodies that announce none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(transfer.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // Progress calls are off unless this is 0; onProgress needs them to poll the abort flag.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode result = curl_easy_perform(c);
    if (result == CURLE_ABORTED_BY_CALLBACK) throw EWebUpdateError("Download of " + url + " aborted");
    // What the server said counts before what the body did: an error page
    // is a refusal, not an oversized file.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &transfer.info.status);
    const char* contentType = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
        transfer.info.contentType = contentType;
    transfer.info.reason = reasonPhrase(statusLine);
    // Checked before the curl result, so an error page that was cut short or too large is still
    // reported as a refusal.
    if (transfer.info.status >= 400)
        throw EWebUpdateError("The server refused " + url + ": " + transfer.info.statusText());
    if (result == CURLE_OK) return;
    // Either writeBody hit the cap, or curl refused a body announced as larger than it.
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        throw EWebUpdateError("Download of " + url + " is larger than " +
                              (settings.sizeLimitText.empty()
                                   ? "the " + std::to_string(transfer.maxBytes) + " bytes expected"
                                   : settings.sizeLimitText) +
                              " (" + transfer.info.contentTypeText() + ", " + transfer.info.statusText() + ")");
    if (transfer.writeError != 0)
        throw EWebUpdateError("Cannot write the download of " + url + ": " + std::strerror(transfer.writeError));
    // curl's own detailed message when it wrote one, otherwise the generic text for the result
    // code.
    std::string detail = curlError[0] ? curlError : curl_easy_strerror(result);
    // Cut short or stalled after the server answered: what it had sent by then.
    if (transfer.info.status > 0) detail += " (the server sent " + transfer.info.bodyText(transfer.received) + ")";
    throw EWebUpdateError("Download of " + url + " failed: " + detail);
}

}  // namespace

std::string TFetchInfo::statusText() const {
    std::string text = "HTTP status " + std::to_string(status);
    if (!reason.empty()) text += " (" + reason + ")";
    return text;
}

std::string TFetchInfo::bodyText(int64_t bytes) const {
    return std::to_string(bytes) + " bytes of " + contentTypeText() + ", " + statusText();
}

std::string fetchToMemory(const std::string& url, int64_t maxBytes, const TFetchSettings& settings,
                          TFetchInfo* info) {
    std::string body;
    Transfer transfer;
    transfer.maxBytes = maxBytes;
    // The cap doubles as the expected size; progress stays null, so writeBody makes no reports.
    transfer.expectedSize = maxBytes;
    transfer.memory = &body;
    transfer.abort = settings.abort;
    fetch(url, settings, transfer);
    if (info) *info = transfer.info;
    return body;
}

void fetchToFile(const std::string& url, int file, int64_t maxBytes, int64_t expectedSize,
                 const TFetchSettings& settings, const TFetchProgress& progress, TFetchInfo* info) {
    Transfer transfer;
    transfer.maxBytes = maxBytes;
    transfer.expectedSize = expectedSize;
    transfer.fd = file;
    transfer.abort = settings.abort;
    transfer.progress = &progress;
    fetch(url, settings, transfer);
    // Reached only after a successful fetch; when fetch throws, the file is left unsynced and
    // still open for the caller.
    if (::fsync(file) != 0)
        throw EWebUpdateError("Cannot write the download of " + url + ": " + std::strerror(errno));
    if (info) *info = transfer.info;
}

}  // namespace webupdate
