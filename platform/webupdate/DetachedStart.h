#pragma once
// Starts a program that outlives its starter: no waiting, no zombie, its
// own session, standard input, output and error on /dev/null and no other
// inherited descriptor. The program is taken by its path, never looked up
// on the PATH; it inherits the environment and the current folder.
#include <string>
#include <vector>

namespace webupdate {

// argv[0] is the program's path. True when the program was started.
bool startDetached(const std::vector<std::string>& argv);

}  // namespace webupdate
