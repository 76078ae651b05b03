#pragma once
// The editor's work files and what an abrupt end leaves of them.
//
// A save writes ".<name>.<GUID>.tmp" beside its target and renames it over
// the target at the end; the writer holds an flock on it meanwhile. The
// editor's other work files live in a work folder of its own in the
// temporary folder, "glimora-<pid>-<GUID>", which the running program keeps
// locked (flock on the folder). The kernel drops both locks when a process
// dies however it dies (SIGKILL, a lost X server), so a file or folder of
// that pattern that nobody holds locked is a leftover; a work folder also
// needs its owner process to be gone, which covers the moment between its
// creation and its lock.
#include <string>
#include <vector>

namespace glimora {

// A name starting with "." is hidden: a folder's hidden files are never
// listed as photos.
bool isHiddenName(const std::string& name);
// A save's work file: ".<name>.<32 hex digits>.tmp" (the image writer's),
// or ".<name>.tmp-<pid>-<n>-<n>" (the atomic file writer's). Never a photo,
// even when named on its own.
bool isSaveWorkFileName(const std::string& name);
// The save work files of the image writer, the only ones that carry the
// writer's lock.
bool isLockedSaveWorkFileName(const std::string& name);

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
// Removes the image writer's save work files in folder that belong to this
// user and that no writer holds locked; returns their paths. Links and
// anything else are left alone.
std::vector<std::string> clearStaleSaveWorkFiles(const std::string& folder);

}  // namespace glimora
