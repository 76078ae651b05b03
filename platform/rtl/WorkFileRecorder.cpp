#include "WorkFileRecorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace rtl {

namespace {

std::atomic<TWorkFileRecorder*> installed{nullptr};

}  // namespace

void SetWorkFileRecorder(TWorkFileRecorder* recorder) { installed.store(recorder); }

void ClearWorkFileRecorder(TWorkFileRecorder* recorder) {
    installed.compare_exchange_strong(recorder, nullptr);
}

TLockedWorkFile::TLockedWorkFile(const std::string& path, unsigned mode)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)) {
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // On a file of its own, made just now: nobody else can hold it.
    ::flock(fd_, LOCK_EX);
    // The file is recorded once it exists, with its identity: a record
    // names nothing that was not this very file.
    recorder_ = installed.load();
    if (recorder_) recorder_->workFileCreated(path, fd_);
}

TLockedWorkFile::~TLockedWorkFile() {
    if (fd_ < 0) return;
    // A recorder uninstalled meanwhile is not called any more.
    if (recorder_ && recorder_ == installed.load()) recorder_->workFileFinished(fd_);
    ::close(fd_);
}

}  // namespace rtl
