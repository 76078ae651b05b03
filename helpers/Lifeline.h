#pragma once
// How a child program learns that the program that started it is gone,
// however that one ended (SIGKILL, a lost X server) and whichever of its
// threads started the child.
//
// The parent holds the write end of a pipe and never writes to it; the
// end is close-on-exec, so no other program ever holds it. Each child gets
// the read end (as descriptor 3 from the launcher) and the environment
// entry VANTORELL_LIFELINE=<descriptor>:<inode>, which the launcher sets
// for this child alone. When the parent process is gone, its last write
// end closes with it and the child's read end reports the end of the file.
// Nothing depends on which thread started the child, or on whether that
// thread still runs, and a child whose parent still runs never sees it.
//
// Only a program whose children must not outlive it holds a lifeline
// (glimora). Its children pass none on: the launcher of a program that
// holds no lifeline gives its children none.
#include <spawn.h>

#include <string>
#include <vector>

namespace helpers {

inline constexpr const char* LifelineVariable = "VANTORELL_LIFELINE";

// Makes this process's lifeline; called once, at the start of main before
// any thread or child starts. Without a pipe (no descriptor left) the
// children simply get none.
void holdLifeline();

// The read end that children get; -1 when this process holds no lifeline.
int lifelineForChildren() noexcept;

// The handover to a child, one rule for every way of starting one. A
// spawned child (posix_spawn, the suite's launcher) sees the read end as
// descriptor 3; a forked one (QProcess, which forks itself and keeps the
// numbers) sees it at its number in this process.
enum class ChildStart { Spawned, Forked };
inline constexpr int SpawnedChildLifelineFd = 3;

// The environment a child gets: the given entries without any lifeline
// entry (one this process was handed is never passed on), plus this
// process's own, naming the descriptor at which that child sees the read
// end, when it holds a lifeline.
std::vector<std::string> environmentForChild(std::vector<std::string> entries, ChildStart start);

// A spawned child's descriptors beyond the standard three: the read end as
// descriptor 3 and every other one closed (all of them without a
// lifeline). False when an action could not be added.
bool addLifelineSpawnActions(posix_spawn_file_actions_t* actions);

// A forked child's, between fork and exec, async-signal-safe: every
// descriptor from 3 up closes at the exec, except the lifeline, which
// stays open at its number.
void closeOnExecAllButLifeline() noexcept;

// In a child program: when it was handed a lifeline (the environment entry
// names a descriptor that is that very pipe), a thread waits on it and
// calls onParentGone once the parent is gone; the descriptor is kept from
// the program's own children. Without a lifeline, or called again, nothing
// happens. onParentGone runs on that thread.
void watchLifeline(void (*onParentGone)());

}  // namespace helpers
