#pragma once
// Ends the running copies of one program before its files are replaced:
// this user's processes whose executable is exactly folder/name (a binary
// already replaced, shown by the kernel with " (deleted)", still counts).
// Another program whose name merely starts the same way is never touched.
//
// Each process is held by a pidfd, so a reused process id is never hit;
// it gets SIGTERM, up to the grace time to end, then SIGKILL, and the call
// returns only when every one of them is gone.
#include <chrono>
#include <string>

namespace webupdate {

// The number of processes ended. Throws EWebUpdateError when one of them
// cannot be ended.
int endProgramProcesses(const std::string& folder, const std::string& name,
                        std::chrono::milliseconds grace = std::chrono::seconds(5));

// The executable of a process as the kernel names it, without the
// " (deleted)" of a replaced file; "" when it cannot be read.
std::string processExecutable(int pid);

}  // namespace webupdate
