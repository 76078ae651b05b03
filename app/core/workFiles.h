#pragma once
// The editor's work files and what an abrupt end leaves of them.
//
// The editor's work files live in a work folder of its own in the
// temporary folder, "glimora-<pid>-<GUID>", which the running program keeps
// locked (flock on the folder). A save writes a work file beside its target
// (".<name>.<GUID>.tmp" from the image writer, ".<name>.tmp-<pid>-<n>-<n>"
// from the atomic file writer) and renames it over the target at the end;
// the writer holds an flock on it meanwhile, and the editor records it in
// its work folder (path, device and inode) until the rename.
//
// The kernel drops the locks when a process dies however it dies (SIGKILL,
// a lost X server). So a work folder of that pattern whose owner process is
// gone and that nobody holds locked is a leftover, and with it every work
// file it recorded that is still that very file and that no writer holds.
// A name's shape is never proof: a file beside the photos that no run of
// the editor recorded stays, whatever it is called (it is only never
// listed as a photo).
#include <string>
#include <vector>

#include "platform/rtl/WorkFileRecorder.h"

namespace glimora {

// A name starting with "." is hidden: a folder's hidden files are never
// listed as photos.
bool isHiddenName(const std::string& name);
// The shape of a save's work file name: ".<name>.<32 hex digits>.tmp"
// (the image writer's), or ".<name>.tmp-<pid>-<n>-<n>" (the atomic file
// writer's). Never listed as a photo, even when named on its own; never a
// reason to remove a file.
bool isSaveWorkFileName(const std::string& name);

// "glimora-<pid>-<GUID>", and back: the pid, or 0 when the name is not one
// of a work folder.
std::string workFolderName(long pid, const std::string& guid);
long workFolderOwner(const std::string& name);

// A fresh work folder in base (a folder path ending in "/"), mode 0700,
// locked while this object lives; removed with everything in it when it
// goes. Throws rtl::EInOutError when it cannot be made.
//
// Once recordWorkFiles() is called, it is the process's work file recorder:
// every work file a writer of this process makes outside the folder is
// recorded in it ("saves/<device>-<inode>": the device and inode, then the
// file's path) until the writer is done with it, so that the next start
// can remove what a killed run left, and nothing else.
class TworkFolder : public rtl::TWorkFileRecorder {
public:
    explicit TworkFolder(const std::string& base);
    ~TworkFolder();
    TworkFolder(const TworkFolder&) = delete;
    TworkFolder& operator=(const TworkFolder&) = delete;
    // Ends in "/".
    const std::string& path() const { return path_; }
    // Installs this folder as the process's work file recorder until it goes.
    void recordWorkFiles();

    void workFileCreated(const std::string& path, int fd) noexcept override;
    void workFileFinished(int fd) noexcept override;

private:
    std::string path_;
    std::string realPath_;  // no link on the way, ends in "/"
    int lock_ = -1;
};

// Removes the work folders in base that belong to this user, whose owner
// process is gone and which nobody holds locked; returns their paths.
// Before a folder goes, each work file it recorded goes when it is still
// the file recorded: reached from its folder (opened without following a
// link in its last step) without following a link, a regular file of this
// user with the recorded device and inode, held by no writer. A record
// whose file was replaced, moved or linked over leaves everything as it is.
std::vector<std::string> clearStaleWorkFolders(const std::string& base);

}  // namespace glimora
