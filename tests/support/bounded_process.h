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

// Where a bounded run takes its standard input from and puts its standard
// error: empty input, and errors interleaved with the output, unless files
// (relative to the run's directory) are named.
struct BoundedFiles {
  std::string input;   // standard input read from this file
  std::string errors;  // standard error written to this file
};

// Runs `program` with `args` in `dir` until it exits or `limit` has passed.
BoundedRun run_bounded(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, std::chrono::milliseconds limit,
                       const BoundedFiles& files = {});

}  // namespace testsupport
