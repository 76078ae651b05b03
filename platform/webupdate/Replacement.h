#pragma once
// Moves an expanded release into the program folder as one transaction.
//
// The plan lists every entry in the order it is put in place, the program
// ("glimora") last, so that a rollback, which goes backwards, restores it
// first. Every name of the program folder and of the staged tree is
// reached from that folder's descriptor, one folder at a time and never
// through a link (InsideFolder.h): a folder of the installation swapped
// for a link between planning and placing stops the replacement instead
// of leading it out. A made folder takes the group write of the folder it
// is made in, so that the next member of a group that shares the
// installation can update what it holds.
//
// An existing file keeps its name at every moment: it is first linked to
// "<name>.wupdate-old" and then replaced by one rename. Where it cannot be
// linked (the kernel's protected hard links refuse a user a link to a file
// that is not theirs, which is every file of a root-owned installation a
// group member updates), the new file is linked in beside it as
// "<name>.wupdate-new" (a file of the update's own), the two names are
// exchanged in one step, and the old file takes the backup name. Where the
// file system gives neither a second name nor an exchange (FAT; a network
// or FUSE mount where the old file is another user's), the old file is
// renamed to the backup name and the new one renamed in: between the two
// the name is missing, and the journal's rollback puts the backup back.
// Running programs keep their open file either way, and the old file
// itself, with its owner, is what a rollback puts back. The plan records
// the old file's inode: after the commit only a backup of that inode goes,
// never a file that merely has its name. Every placed file is synced
// before the rename that publishes it. The same rollback serves a failure
// in this process and a journal left by a killed one.
#include <functional>
#include <string>
#include <vector>

#include "platform/webupdate/InsideFolder.h"
#include "platform/webupdate/Journal.h"

namespace webupdate {

// Watches each rename, link or removal the replacement makes (step counts
// from 1); tests end the process there.
using TReplacementHook = std::function<void(int step)>;
// Told the inode of each folder the replacement makes (entry: its place in
// the plan), before anything is put in it: the journal records it.
using TFolderMadeHook = std::function<void(std::size_t entry, unsigned long long inode)>;

// The steps of a rollback or a clean-up that could not be done, each with
// its path and reason ("Cannot put back /opt/glimora/readme.txt from
// /opt/glimora/readme.txt.wupdate-old: Permission denied"); none when all
// were done.
using TStepFailures = std::vector<std::string>;
// A step left undone on purpose, for the log ("The folder /opt/glimora/docs
// is left in place: it holds files the update did not put there").
using TStepNote = std::function<void(const std::string& line)>;

// The entries of the staged tree, relative, in placing order: folders
// before what they hold, the program file (programName at the top) last.
// Throws EWebUpdateError when an entry cannot take the place of what the
// program folder has (a file where a folder is, or the other way round).
std::vector<TJournalEntry> planReplacement(const std::string& stagedFolder, const std::string& targetFolder,
                                           const std::string& programName);
// The same for a staged tree reached by its descriptor (stagedFolder
// names it in messages).
std::vector<TJournalEntry> planReplacement(int stagedTree, const std::string& stagedFolder,
                                           const std::string& targetFolder, const std::string& programName);

class TReplacement {
public:
    // stagedTree: the staged folder's descriptor, where the caller holds
    // one (the staging folder it locked); else stagedFolder is opened.
    // The plan's backup inodes (and staged ones) decide what its commit
    // removes beside each name.
    TReplacement(std::string stagedFolder, std::string targetFolder, std::vector<TJournalEntry> plan,
                 TReplacementHook hook = {}, TFd stagedTree = {}, TFolderMadeHook folderMade = {});
    ~TReplacement();
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    // Puts every planned entry in place; on a failure rolls back and
    // throws EWebUpdateError.
    void apply();
    // Restores the target folder as it was before apply(). Never throws.
    TStepFailures rollback(const TStepNote& note = {}) noexcept;
    // Keeps the new files and removes the backups. Never throws.
    TStepFailures commit() noexcept;
    // The number of files (and links) put in place.
    std::size_t replacedCount() const;

private:
    void place(const TJournalEntry& entry, std::size_t index, TPlace& to);
    void placeBesideTheOld(const std::string& path, const TPlace& from, const TPlace& to);
    void renameAside(const std::string& path, const TPlace& from, const TPlace& to);
    void stepDone();

    std::string staged_, target_;
    std::vector<TJournalEntry> plan_;
    TReplacementHook hook_;
    TFolderMadeHook folderMade_;
    TFd stagedFd_, targetFd_;
    int steps_ = 0;
    std::size_t begun_ = 0;  // the entries the replacement has changed anything for
    bool open_ = false;
};

// Asked before a step of an undo removes a file or puts a backup over
// one: "" when that file (name in folder, path for the log) may go for
// the entry, else why not, for the log. A journal another process wrote
// is undone only on its writer's own files (Recovery.cpp).
using TUndoCheck = std::function<std::string(int folder, const std::string& name, const TJournalEntry& entry,
                                             const std::string& path)>;

// Undoes the planned entries in the target folder, whatever part of them
// was done: a backup goes back to its name, an added file or made folder
// goes. Every step is tried; what is already undone counts as done, so a
// second call finishes what the first could not. A made folder that still
// holds files once everything the update put in it is gone holds someone
// else's: it stays, and the note says so. Each entry is reached inside
// the target folder only, never through a link; one that cannot be is a
// failed step. A "<name>.wupdate-new" is told apart by the staged tree
// (stagedTree, a descriptor; -1 for none): the staged file's second name
// goes, the old file after the exchange goes back; without the staged
// file the step fails. With mayUndo, a file or made folder it refuses
// stays and the entry is a failed step with that reason. Never throws.
TStepFailures restoreEntries(const std::string& targetFolder, const std::vector<TJournalEntry>& entries,
                             const TReplacementHook& hook = {}, const TStepNote& note = {}, int stagedTree = -1,
                             const TUndoCheck& mayUndo = {}) noexcept;
// Removes the backups of the planned entries (one already gone counts as
// removed) and a new file's second name left beside one, reached as
// restoreEntries reaches them: a backup only while it is a regular file
// of the old file's recorded inode, a second name only while it is one of
// the staged file's recorded inode. What else has those names is someone
// else's: it stays, and the step fails with the reason. With mayUndo, the
// new file at the name (for its backup) and the second name must pass it
// too. refused, when given, is set when a file stayed for want of proof.
// Never throws.
TStepFailures dropBackups(const std::string& targetFolder, const std::vector<TJournalEntry>& entries,
                          const TUndoCheck& mayUndo = {}, bool* refused = nullptr) noexcept;

// The name the previous file has while a replacement is open.
std::string backupName(const std::string& target);
// The name the new file has beside the old one before they are exchanged.
std::string besideName(const std::string& target);

}  // namespace webupdate
