#pragma once
// Staging folders and what a killed update leaves behind.
//
// An update works in a staging folder ".wupdate-XXXXXX" in the program
// folder and holds a lock on it while it runs. Whoever starts next (the
// updater or the program) finishes a replacement journal whose update no
// longer runs, by one rule: a replacement that had not reached its commit
// is rolled back from the ".wupdate-old" copies (only they are sure to be
// whole: the staged files of a killed update were never verified by
// anyone still running); a committed one only loses its backups. Then
// the journal and every staging folder no update holds go.
//
// Whether that update still runs is known by the installation's update
// lock, ".wupdate-lock" in the program folder: a file that every update
// holds under flock for its whole life and that every user who may write
// the folder can open (it is made readable and writable by the group
// where the folder is the group's to write, and by no one else). A start
// that takes it knows that no update runs. It then finishes a journal
// that records that very lock file (by its inode) even when the staging
// folder is another user's and cannot be opened: the new files are told
// from the old ones by the staged inodes the journal records; the staging
// folder it cannot remove stays, and the log says so. A staging folder
// with no journal that cannot be opened is taken for a dead one's as well
// where the lock file was there before this start; it stays, logged, and
// stands in no update's way.
//
// Where the lock says nothing, the staging folder's own lock decides, as
// it did before there was an update lock: no lock file (an installation
// no update of this kind has run in yet), one this user cannot open (not
// the group's), or a journal that records no lock or another lock file
// (written by an update of an earlier release, or the lock file was
// removed and made anew since) - only a staging folder that is not there
// is taken for gone. One that is there but cannot be opened or locked
// (another user's, mode 0700) may belong to an update that still runs:
// it, the journal and every file stay as they are. Each step
// is checked: when one fails, the journal and the backups stay for someone
// who can write the folder, and the log says what failed and why. A folder
// the update made that holds a file it did not put there is no failure:
// it stays with that file, and the log says so.
//
// The journal is followed only inside the program folder, whoever wrote
// it (in a folder a group may write, any member could): its staging folder
// is known by its name alone, as the folder's own ".wupdate-" child, and
// must be a real folder (the path the journal recorded is never followed:
// the installation may have been moved, renamed or mounted elsewhere since),
// and each entry is reached without following a link. A journal that
// names anything else is logged with the reason and left as it is, and
// that start changes nothing at all; while it stands, no update is
// installed over it.
#include <functional>
#include <string>

#include "platform/webupdate/InsideFolder.h"
#include "platform/webupdate/Replacement.h"

namespace webupdate {

inline constexpr const char* StagingPrefix = ".wupdate-";
// The installation's update lock, in the program folder. It is never
// removed: a lock file made anew would not be the one a running update holds.
inline constexpr const char* UpdateLockName = ".wupdate-lock";
// The folder in a staging folder that holds the expanded release.
inline constexpr const char* StagedTreeName = "tree";

// A staging folder made in parent and locked while the object lives; it
// is removed with everything in it when the object goes. It is made and
// opened from parent's descriptor, without following a link, and must
// prove to be the folder made: another user who may write parent could
// have put something else in its place in between. Its owner alone is no
// proof where the file system shows one owner for every file: it must be
// empty and show the owner and mode of a folder made in it at once.
class TStagingFolder {
public:
    // Throws EFolderNotWritable when parent cannot take a folder, and
    // EWebUpdateError, with what was found, when what was opened is not the
    // folder made (which then stays wherever it went); a later refusal
    // removes the folder made. made, when given, is called with the
    // folder's path once it is made, before it is opened: tests put
    // something else in its place there.
    explicit TStagingFolder(const std::string& parent, const std::function<void(const std::string&)>& made = {});
    ~TStagingFolder();
    TStagingFolder(const TStagingFolder&) = delete;
    TStagingFolder& operator=(const TStagingFolder&) = delete;
    const std::string& path() const { return path_; }
    // The folder's descriptor: what is in it is reached from here, never
    // by its path, which a user who may write the program folder could
    // point elsewhere.
    int fd() const { return lock_; }
    // Throws EWebUpdateError when the folder's name no longer leads to
    // this folder (renamed, or a link put in its place): the next start
    // finds the staged release by that name, so the update must not go on.
    void checkInPlace() const;

private:
    std::string path_, name_;
    int parent_ = -1;
    int lock_ = -1;
};

// The installation's update lock, tried without waiting and held while
// the object lives.
class TUpdateLock {
public:
    enum class State {
        Held,        // this object holds it: no other update (and no other start's recovery) runs
        Busy,        // another process holds it: an update runs
        Missing,     // there is no lock file (and none was to be made)
        Untestable,  // it cannot be opened or locked by this user, or is no file
    };
    // make: an update's own lock, made when it is missing (with the mode
    // above); a start only tries one that is there.
    TUpdateLock(const std::string& programFolder, bool make);
    State state() const { return state_; }
    // Held: the lock file's inode, and whether this object made it.
    unsigned long long inode() const { return inode_; }
    bool made() const { return made_; }

private:
    TFd fd_;
    State state_ = State::Missing;
    unsigned long long inode_ = 0;
    bool made_ = false;
};

using TRecoveryLog = std::function<void(const std::string& line)>;

// What the program folder holds after the recovery.
enum class TRecoveryOutcome {
    Clean,         // nothing an interrupted update left waits to be finished
    UpdateRuns,    // an update holds (or may hold) the folder: nothing was touched
    CannotFinish,  // a step failed: the journal and the backups wait for someone who can write the folder
    JournalRefused,  // a journal that is not followed stands in the folder: nothing was touched
    // Steps were left because what they would change is not proven the
    // journal's writer's: the journal waits for that user or an
    // administrator to examine it.
    JournalKept,
};

// Finishes what an interrupted update left in the program folder (see
// above) and logs each thing it does. Does nothing while an update runs.
// lock: the update lock the caller holds (an update about to begin);
// without it the lock is tried here and let go on return.
// The hook watches the rollback's renames and removals. With UpdateRuns,
// JournalRefused or JournalKept, inTheWay (when given) gets what stands in
// the way, for the user: another update that holds its staging folder, a
// staging folder that cannot be opened, with its owner, the journal and
// why it is not followed, or the journal kept and for whom.
TRecoveryOutcome finishInterruptedUpdate(const std::string& programFolder, const TRecoveryLog& log,
                                         const TReplacementHook& hook = {}, std::string* inTheWay = nullptr,
                                         const TUpdateLock* lock = nullptr) noexcept;

// "Another update of <folder> is in progress".
std::string anotherUpdateRuns(const std::string& programFolder);

}  // namespace webupdate
