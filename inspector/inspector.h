// zldump: shows what is inside object files, root-symbol modules and
// libraries, and why a link takes the library modules it takes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zldump {

// Runs zldump with the words after the program's name; returns the exit
// status, 0 or 1. The dump goes to `out`, messages to `err`.
int run_zldump(const std::vector<std::string>& words, std::FILE* out, std::FILE* err);

}  // namespace zldump
