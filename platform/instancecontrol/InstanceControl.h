#pragma once
// One running instance of a program at a time: the first instance holds
// an advisory lock on a file for its key until it ends (a crash frees it
// too, leaving only the empty file); later ones find it taken.
#include <string>

namespace instancecontrol {

class TInstanceControl {
public:
    // Tries to become the one instance for the key (any text). The lock
    // lives in $XDG_RUNTIME_DIR, else in /tmp, per user.
    explicit TInstanceControl(const std::string& key);
    ~TInstanceControl();
    TInstanceControl(const TInstanceControl&) = delete;
    TInstanceControl& operator=(const TInstanceControl&) = delete;

    // False: another instance runs.
    bool isFirstInstance() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace instancecontrol
