// zlcc: C and assembly sources, object files and libraries to a CP/M com
// program, one step after another, each step a program of its own.
#pragma once

#include <string>
#include <vector>

namespace zlcc {

// The whole run; returns the exit status (0, or 1 after any error).
int run_zlcc(const std::vector<std::string>& args);

}  // namespace zlcc
