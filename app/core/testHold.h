#pragma once
// The one family of test holds in the program's code. Whole-program tests
// look at the editor in the middle of work that a fast machine would finish
// before they could look: while the file an environment variable names
// exists, that work waits before it starts. The wait ends when the program
// closes (a close asked for, or the work's owner going), so a hold never
// keeps a close waiting; without the variable nothing waits.
//
//   GLIMORA_TEST_HOLD_THUMBNAILS  each reading of a to-do list picture
//   GLIMORA_TEST_HOLD_OPENING     each opening of a photo
#include <atomic>

namespace glimora {

inline constexpr const char* HoldThumbnailsVariable = "GLIMORA_TEST_HOLD_THUMBNAILS";
inline constexpr const char* HoldOpeningVariable = "GLIMORA_TEST_HOLD_OPENING";

// Called on a worker thread, never on the user interface thread.
void waitWhileHeldByTest(const char* variable, const std::atomic<bool>& released);

}  // namespace glimora
