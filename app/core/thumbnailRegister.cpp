/*
 * Tracks per path which file state was last asked for a thumbnail and which ticket was last shown,
 * so a thumbnail is only requested again when the file's size or time changes and only the newest
 * finished result is shown.
 */
#include "app/core/thumbnailRegister.h"

#include <sys/stat.h>

namespace glimora {

TfileStamp fileStamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    // The time is in nanoseconds; a file that cannot be read gives the default stamp.
    return {int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec)};
}

std::optional<uint64_t> TthumbnailRegister::request(const std::string& path, const TfileStamp& now) {
    auto [it, added] = entries_.try_emplace(path);
    Entry& entry = it->second;
    // The same stamp already requested gives no new ticket.
    if (!added && entry.requested == now) return std::nullopt;
    entry.requested = now;
    entry.newest = nextTicket_++;
    ++pending_;
    return entry.newest;
}

bool TthumbnailRegister::finished(const std::string& path, uint64_t ticket) {
    if (pending_ > 0) --pending_;
    const auto it = entries_.find(path);
    // A ticket older than the last one shown is discarded.
    if (it == entries_.end() || ticket <= it->second.shown) return false;
    it->second.shown = ticket;
    return true;
}

}  // namespace glimora
