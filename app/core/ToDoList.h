#pragma once
// The to-do list: the photos waiting to be edited, in the order they came,
// with the selected entry. Only the model; the thumbnail strip shows it.
#include <functional>
#include <string>
#include <vector>

namespace glimora {

struct TtoDoEntry {
    std::string path;     // full path; the key of the entry
    std::string caption;  // bare file name with its extension
};

// What the list does once the current photo has been saved: the entry to
// delete and the entry to open afterwards (-1: none). loadIndex counts in
// the list as it is after the delete.
struct TafterSave {
    int deleteIndex = -1;
    int loadIndex = -1;
};

// deleteIndex: the saved photo leaves the list when it is the selected
// entry and removing is chosen; the selection is then cleared.
// loadIndex: with load-next on and entries left, the entry after the saved
// photo, or the first when there is no entry after it.
TafterSave afterSave(int selected, const std::string& selectedPath, const std::string& currentPhoto, int count,
                     bool removeSaved, bool loadNext);

class ToDoList {
public:
    const std::vector<TtoDoEntry>& entries() const { return entries_; }
    int count() const { return int(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    const std::string& path(int index) const { return entries_.at(size_t(index)).path; }

    int selected = -1;

    // The entry holding exactly this path (the last one), -1 when none.
    int indexOf(const std::string& path) const;

    // Adds the path, or refreshes the entry that already holds exactly this
    // path (letter case counts). Returns the entry's index.
    int addThumbnail(const std::string& path);
    // Adds the files that isOKfile accepts, in order; then selects the
    // first entry when nothing was selected, else keeps the selection.
    void loadThumbnails(const std::vector<std::string>& files,
                        const std::function<bool(const std::string&)>& isOKfile);

    // -1 when moving is not possible; the caller selects and opens the
    // index otherwise. With a single entry, "next" reopens it.
    int nextIndex() const;
    int prevIndex() const;

    // Deletes the entry; a selection after it moves with its entry, the
    // selection of the deleted entry is cleared.
    void remove(int index);
    void clear();
    // Keeps the entries whose paths are among paths, in their order; the
    // selection follows its entry, or is cleared when the entry goes.
    void keepOnly(const std::vector<std::string>& paths);

    // Applies afterSave: deletes the saved entry and selects the entry to
    // open. Returns the path to open, empty when none.
    std::string applyAfterSave(const std::string& currentPhoto, bool removeSaved, bool loadNext);

    // "[3 photos]", "[1 photo]"; empty for an empty list.
    std::string countText() const;

private:
    std::vector<TtoDoEntry> entries_;
};

// Selecting the entry that is already in the views opens nothing.
bool isCurrentPhoto(const std::string& entryPath, const std::string& currentPhoto);

// A path holding CR, LF or NUL would break the line structure of a batch
// list: such a path never enters the to-do list.
bool isListablePath(const std::string& path);
// Takes the paths that cannot be listed out of paths and returns them.
std::vector<std::string> takeUnlistablePaths(std::vector<std::string>& paths);
// The notice naming refused paths, their line breaks shown as \r, \n, \0.
std::string unlistablePathsNotice(const std::vector<std::string>& refused);

// Orders file names as a file manager lists them: letters without regard
// to case, runs of digits by their value ("IMG_2" before "IMG_10"); names
// equal that way fall back to their bytes.
bool fileManagerLess(const std::string& a, const std::string& b);

// The paths of a drop or an open: a folder gives its top-level regular
// files that are not hidden, in file-manager order (no subfolders); a
// save's work file is left out; anything else stays as it is. Listing
// removes nothing: what a killed save left is cleared at the next start,
// from that run's records (TsaveRecords::clearDeadRuns).
std::vector<std::string> expandPaths(const std::vector<std::string>& items);
// The same for command-line arguments, each made absolute first so the
// photo's folder (and the output next to it) is known. An argument that
// names no file (a relative one while the current folder cannot be read)
// is left out and the message naming it added to refusals.
std::vector<std::string> commandLinePaths(const std::vector<std::string>& args,
                                          std::vector<std::string>& refusals);

}  // namespace glimora
