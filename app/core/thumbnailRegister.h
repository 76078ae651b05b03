#pragma once
// Which pictures of the to-do list are up to date. A picture belongs to its
// file as the file was when the decoding was asked for (size and
// modification time): a file that changed since is decoded anew, an
// unchanged one never twice. Decodings run in parallel and may end in any
// order; a late one never replaces the picture of a newer one.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace glimora {

// The size and modification time of a file; size -1 when it cannot be read.
struct TfileStamp {
    int64_t size = -1;
    int64_t modifiedNs = 0;
    bool operator==(const TfileStamp&) const = default;
};

TfileStamp fileStamp(const std::string& path);

class TthumbnailRegister {
public:
    // A ticket for a new decoding of the file, or none when the picture
    // shown or on its way is of the file as it is now.
    std::optional<uint64_t> request(const std::string& path, const TfileStamp& now);
    // A decoding ended. True when its picture is to be shown: it is newer
    // than the one shown.
    bool finished(const std::string& path, uint64_t ticket);
    // Decodings asked for and not ended.
    int pending() const { return pending_; }
    bool busy() const { return pending_ > 0; }

private:
    struct Entry {
        TfileStamp requested;    // the file as the newest decoding saw it
        uint64_t newest = 0;     // the newest ticket handed out
        uint64_t shown = 0;      // the ticket whose picture is shown
    };
    std::map<std::string, Entry> entries_;
    uint64_t nextTicket_ = 1;
    int pending_ = 0;
};

}  // namespace glimora
