// The command line of zlcc: the inputs in their order, and what to do
// with them.
#pragma once

#include <string>
#include <vector>

namespace zlcc {

// What an input is, by its name (and, for assembly, its first lines).
enum class InputKind {
  C,          // .c: SDCC, then zlas
  Assembly,   // .asm, .mac, .z80, .s: zlas
  Object,     // .o: linked as it is
  Library,    // .lib: searched as it is
  LibraryRef  // -lname: name.lib, found as the linker finds it (see layout.h)
};

struct Input {
  InputKind kind;
  std::string name;  // the file, or the name of -lname
};

// Where the run stops.
enum class Stop {
  Link,      // a com program (the default)
  Object,    // -c: object files
  Assembly,  // -S: SDCC's assembly of each C file
};

struct Options {
  std::vector<Input> inputs;
  Stop stop = Stop::Link;
  std::string output;                     // -o, empty when not given
  std::vector<std::string> include_dirs;  // -I, for SDCC and zlas
  std::vector<std::string> defines;       // -D NAME[=VALUE], for SDCC and zlas
  std::string optimisation;               // -O level as given ("", "0", "1", "2", "3", "s")
  bool verbose = false;                   // -v
  bool hex = false;                       // --hex
};

struct CommandLine {
  Options options;
  bool help = false;
  bool version = false;
  std::string error;  // not empty: the command line is wrong
};

CommandLine parse_command_line(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace zlcc
