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
// Only a staging folder that is not there is taken for gone. One that is
// there but cannot be opened or locked (another user's, mode 0700, in an
// installation several users may write) may belong to an update that
// still runs: it, the journal and every file stay as they are. Each step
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

#include "platform/webupdate/Replacement.h"

namespace webupdate {

inline constexpr const char* StagingPrefix = ".wupdate-";
// The folder in a staging folder that holds the expanded release.
inline constexpr const char* StagedTreeName = "tree";

// A staging folder made in parent and locked while the object lives; it
// is removed with everything in it when the object goes. It is made and
// opened from parent's descriptor, without following a link, and must be
// a folder of this user's: another user who may write parent could have
// put something else in its place in between.
class TStagingFolder {
public:
    // Throws EFolderNotWritable when parent cannot take a folder, and
    // EWebUpdateError when what was opened is not the folder made.
    explicit TStagingFolder(const std::string& parent);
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

using TRecoveryLog = std::function<void(const std::string& line)>;

// What the program folder holds after the recovery.
enum class TRecoveryOutcome {
    Clean,         // nothing an interrupted update left waits to be finished
    UpdateRuns,    // an update holds (or may hold) the folder: nothing was touched
    CannotFinish,  // a step failed: the journal and the backups wait for someone who can write the folder
    JournalRefused,  // a journal that is not followed stands in the folder: nothing was touched
};

// Finishes what an interrupted update left in the program folder (see
// above) and logs each thing it does. Does nothing while an update runs.
// The hook watches the rollback's renames and removals. With UpdateRuns or
// JournalRefused, inTheWay (when given) gets what stands in the way, for
// the user: another update that holds its staging folder, a staging folder
// that cannot be opened, with its owner, or the journal and why it is not
// followed.
TRecoveryOutcome finishInterruptedUpdate(const std::string& programFolder, const TRecoveryLog& log,
                                         const TReplacementHook& hook = {}, std::string* inTheWay = nullptr) noexcept;

}  // namespace webupdate
