// zlrun: runs a CP/M program. The run: read the command line, load the
// program into a fresh CP/M machine, step the CPU until the program ends,
// report how it ended.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zlrun {

// `words` are the command line after the program's own name; the console is
// `input` (a file descriptor) and `out`; messages go to `err`. Returns the
// exit status.
int run_zlrun(const std::vector<std::string>& words, int input, std::FILE* out, std::FILE* err);

}  // namespace zlrun
