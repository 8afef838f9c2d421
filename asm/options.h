// The command line of zlas.
#pragma once

#include <string>
#include <vector>

#include "asm/assembler.h"

namespace zlas {

// The options are shared by every source; `options.source` stays empty and
// the run makes one Options of them for each source.
struct CommandLine {
  Options options;
  std::vector<std::string> sources;  // in the order given
  std::string output_dir;            // --output-dir: where the default-named outputs go
  bool help = false;
  bool version = false;
  std::string error;  // not empty: the command line is wrong
};

CommandLine parse_command_line(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace zlas
