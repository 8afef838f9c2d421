// Running the programs of a build step: by fork and exec of the program's
// own path with the words as they are (never through a shell: file names
// come from the user), its standard output and error the driver's own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zlcc {

struct Command {
  std::string program;  // a path; it is not looked up in PATH
  std::vector<std::string> args;
  std::string output_file;  // not empty: its standard output goes to this file
};

// The command as a line a shell would read back as the same words.
std::string command_line_text(const Command& c);

// Runs the command and waits for it. Returns true when it exited with
// status 0; otherwise `why` says how it ended ("exit status 1", "killed by
// signal 11", "cannot run: No such file or directory").
bool run_command(const Command& c, std::string& why);

}  // namespace zlcc
