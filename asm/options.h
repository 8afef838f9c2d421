// The command line of zlas.
#pragma once

#include <string>
#include <vector>

#include "asm/assembler.h"

namespace zlas {

struct CommandLine {
  Options options;
  bool help = false;
  bool version = false;
  std::string error;  // not empty: the command line is wrong
};

CommandLine parse_command_line(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace zlas
