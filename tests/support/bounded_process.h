// Runs an outside program with a deadline: a program that hangs is killed
// when its time is up, so no test waits on it for ever.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct BoundedRun {
  int status = -1;         // exit status, or -1 when the program did not exit normally
  bool timed_out = false;  // killed at the deadline
  std::string output;      // standard output and standard error, interleaved
};

// Runs `program` with `args` in `dir`, standard input empty, until it exits
// or `limit` has passed.
BoundedRun run_bounded(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, std::chrono::milliseconds limit);

}  // namespace testsupport
