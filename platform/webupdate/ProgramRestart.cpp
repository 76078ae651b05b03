#include "platform/webupdate/ProgramRestart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace webupdate {

namespace {

constexpr const char* SelfLink = "/proc/self/exe";

}  // namespace

std::optional<TRunningProgramFile> runningProgramFile() {
    char target[PATH_MAX] = {};
    const ssize_t length = ::readlink(SelfLink, target, sizeof target - 1);
    if (length <= 0) return std::nullopt;
    TRunningProgramFile running{std::string(target, std::size_t(length))};
    // The link goes on naming the image that runs, even once its file was
    // replaced ("... (deleted)"); the path names what lies there now.
    struct stat image {}, atPath {};
    if (::stat(SelfLink, &image) != 0 || ::stat(running.path.c_str(), &atPath) != 0) return std::nullopt;
    if (image.st_dev != atPath.st_dev || image.st_ino != atPath.st_ino) return std::nullopt;
    running.device = image.st_dev;
    running.inode = image.st_ino;
    return running;
}

bool replacedSince(const TRunningProgramFile& running) {
    struct stat atPath {};
    if (::stat(running.path.c_str(), &atPath) != 0) return false;  // nothing to start again from
    return atPath.st_dev != running.device || atPath.st_ino != running.inode;
}

std::string restartFrom(const TRunningProgramFile& running, char* const argv[]) {
    ::execv(running.path.c_str(), argv);
    return std::strerror(errno);
}

}  // namespace webupdate
