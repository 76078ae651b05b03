#pragma once
// The work files that writers put beside their targets (a new file that is
// renamed over the target once complete), and the one hook through which
// a program learns of them.
//
// A program that wants to clear what a killed run of its own left beside
// its outputs installs a recorder; nothing else here knows what it does
// with what it is told. Without one (the console programs), nothing is
// told. Every writer of this layer and of the image component makes its
// work file through TLockedWorkFile.
#include <string>

namespace rtl {

class TWorkFileRecorder {
public:
    // The work file at path has just been made by this process; fd is open
    // on it (read its identity from there, never from the path). Called on
    // the writer's thread; must not throw.
    virtual void workFileCreated(const std::string& path, int fd) noexcept = 0;
    // The work file open as fd is no longer under its work name: renamed
    // over its target, or removed.
    virtual void workFileFinished(int fd) noexcept = 0;

protected:
    ~TWorkFileRecorder() = default;
};

// Installs recorder (nullptr: none). The recorder must outlive every
// writer that runs while it is installed.
void SetWorkFileRecorder(TWorkFileRecorder* recorder);
// Uninstalls recorder when it is the one installed.
void ClearWorkFileRecorder(TWorkFileRecorder* recorder);

// A work file beside a target: made new (an existing name is never
// taken over, nor a link followed), held under an flock for as long as this
// object lives so that a running writer's file can be told from a killed
// one's (the kernel drops the lock when a process dies, however it dies),
// and told to the installed recorder. The writer writes it by its path,
// then renames or removes it; this object goes afterwards.
class TLockedWorkFile {
public:
    // Without a file (see created()), errno tells why.
    explicit TLockedWorkFile(const std::string& path, unsigned mode = 0666);
    ~TLockedWorkFile();
    TLockedWorkFile(const TLockedWorkFile&) = delete;
    TLockedWorkFile& operator=(const TLockedWorkFile&) = delete;

    bool created() const { return fd_ >= 0; }
    // The error of the failed creation, 0 once created.
    int error() const { return error_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    int error_ = 0;
    TWorkFileRecorder* recorder_ = nullptr;  // the one told of the creation
};

}  // namespace rtl
