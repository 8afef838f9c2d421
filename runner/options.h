// zlrun's command line: options, then the program, then its arguments (the
// words after the program are the program's, options included).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zlrun {

struct Options {
  bool help = false;
  bool version = false;
  bool i8080 = false;       // trap the Z80-only opcodes
  bool trace = false;       // each BDOS call on standard error
  bool cycles = false;      // the T-states taken, on standard error at the end
  uint64_t max_cycles = 0;  // 0: no limit
  // The host folder of each drive A: to P:; A: is the current directory
  // unless an option names another, the others exist only when named.
  std::array<std::optional<std::string>, 16> drives;
  std::string program;
  std::vector<std::string> arguments;
};

// Fills `options` from the words after the program name; on a fault returns
// the message to print (the run then ends with status 1).
std::optional<std::string> parse_options(const std::vector<std::string>& words, Options& options);

extern const char kUsage[];

}  // namespace zlrun
