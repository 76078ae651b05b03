#pragma once
// The records of the editor's saves, kept where they outlive the run, a
// reboot and a cleared temporary folder, so that a later start removes the
// work files a killed save left beside the photos, and nothing else.
//
// The records live in the user's state folder (saveRecordsFolder()), one
// folder per run named by a GUID. It holds the run's lock file, "lock",
// under an flock for the run's whole life, and one record per work file
// its writers made ("<device>-<inode>": the device and inode, then the path
// the kernel gives for the open file) until the writer is done with it.
// The kernel drops an flock when its process dies, however it dies, and a
// reboot drops them all: a run folder whose lock nobody holds is a dead
// run's, whatever became of its process number. Each run leaves the
// folders of the others that hold their locks alone.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/rtl/WorkFileRecorder.h"

namespace glimora {

// "$XDG_STATE_HOME/Vantorell/Glimora/SaveRecords/" (~/.local/state when
// unset), made private when missing; "" when there is no state folder.
std::string saveRecordsFolder();

class TsaveRecords : public rtl::TWorkFileRecorder {
public:
    // A record folder of this run's own in folder, locked while this
    // object lives and removed with it. Throws rtl::EInOutError when it
    // cannot be made or locked (a file system without locks).
    explicit TsaveRecords(const std::string& folder);
    ~TsaveRecords();
    TsaveRecords(const TsaveRecords&) = delete;
    TsaveRecords& operator=(const TsaveRecords&) = delete;

    // This run's record folder; ends in "/".
    const std::string& path() const { return path_; }
    // Installs these records as the process's work file recorder until
    // they go. Work files under unrecorded (the run's own work folder,
    // which goes with the run) are not recorded.
    void recordWorkFiles(const std::string& unrecorded);

    // Clears the record folders of dead runs (lock held by nobody, owned
    // as this run's own folder is) and returns their paths. Before each
    // goes, every work file it recorded goes when it still is the file
    // recorded: its name of a save's work file (isSaveWorkFileName), reached
    // from its folder (opened without following a link in its last step)
    // without following a link, a regular file of this user with the
    // recorded device and inode, held by no writer. Any other record is
    // dropped and its file left.
    std::vector<std::string> clearDeadRuns() const;

    void workFileCreated(const std::string& path, int fd) noexcept override;
    void workFileFinished(int fd) noexcept override;

private:
    std::string folder_;  // all runs' record folders; ends in "/"
    std::string name_;    // this run's folder in it
    std::string path_;
    std::string unrecorded_;  // no link on the way, ends in "/"
    int folderFd_ = -1;
    int runFd_ = -1;
    int lock_ = -1;
    uid_t owner_ = 0;  // as this run's own folder shows it
};

}  // namespace glimora
