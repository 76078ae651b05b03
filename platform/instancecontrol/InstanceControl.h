#pragma once
// One running instance of a program at a time: the first instance holds
// an advisory lock on a file for its key until it ends; later ones find it
// taken. The file lives in a folder only the user can write
// ($XDG_RUNTIME_DIR when it is the user's own with mode 0700, else
// ~/.cache/vantorell-locks, made 0700), so no one else can take the name
// first. A lock that cannot be made is a failure of its own, never taken
// for another instance.
#include <string>

namespace instancecontrol {

class TInstanceControl {
public:
    enum class State {
        First,             // this process is the one instance
        AnotherInstance,   // another process holds the lock
        Failed,            // no lock could be made: see failure()
    };

    // Tries to become the one instance for the key (any text).
    explicit TInstanceControl(const std::string& key);
    // The lock file goes with the object that holds it.
    ~TInstanceControl();
    TInstanceControl(const TInstanceControl&) = delete;
    TInstanceControl& operator=(const TInstanceControl&) = delete;

    State state() const { return state_; }
    bool isFirstInstance() const { return state_ == State::First; }
    bool anotherInstanceRuns() const { return state_ == State::AnotherInstance; }
    // Why no lock could be made, naming the file or folder; "" otherwise.
    const std::string& failure() const { return failure_; }
    const std::string& path() const { return path_; }
    // The lock file's name in the lock folder for the key.
    static std::string lockFileName(const std::string& key);

private:
    void acquire();

    std::string path_;
    std::string failure_;
    State state_ = State::Failed;
    int fd_ = -1;
};

// The private folder for lock files ("" and the reason when there is none).
std::string privateLockFolder(std::string& failure);

}  // namespace instancecontrol
