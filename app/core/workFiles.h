#pragma once
// The editor's work files and what an abrupt end leaves of them in the
// temporary folder.
//
// The editor's work files live in a work folder of its own in the
// temporary folder, "glimora-<pid>-<GUID>", which the running program keeps
// locked (flock on the folder). The kernel drops the lock when a process
// dies however it dies (SIGKILL, a lost X server), so a work folder of that
// pattern whose owner process is gone and that nobody holds locked is a
// leftover. The saves' work files beside the photos are recorded elsewhere
// (saveRecords.h): a name's shape is never proof, and a file beside the
// photos that no run of the editor recorded stays, whatever it is called
// (it is only never listed as a photo).
#include <string>
#include <vector>

namespace glimora {

// A name starting with "." is hidden: a folder's hidden files are never
// listed as photos.
bool isHiddenName(const std::string& name);
// The shape of a save's work file name: ".<name>.<32 hex digits>.tmp"
// (the image writer's), or ".<name>.tmp-<pid>-<n>-<n>" (the atomic file
// writer's). Never listed as a photo, even when named on its own; never on
// its own a reason to remove a file (only one more condition on a record).
bool isSaveWorkFileName(const std::string& name);

// "glimora-<pid>-<GUID>", and back: the pid, or 0 when the name is not one
// of a work folder.
std::string workFolderName(long pid, const std::string& guid);
long workFolderOwner(const std::string& name);

// A fresh work folder in base (a folder path ending in "/"), mode 0700,
// locked while this object lives; removed with everything in it when it
// goes. Throws rtl::EInOutError when it cannot be made.
class TworkFolder {
public:
    explicit TworkFolder(const std::string& base);
    ~TworkFolder();
    TworkFolder(const TworkFolder&) = delete;
    TworkFolder& operator=(const TworkFolder&) = delete;
    // Ends in "/".
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int lock_ = -1;
};

// Removes the work folders in base that belong to this user, whose owner
// process is gone and which nobody holds locked; returns their paths.
std::vector<std::string> clearStaleWorkFolders(const std::string& base);

}  // namespace glimora
