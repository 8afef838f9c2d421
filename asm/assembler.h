// The assembly of one source into one object module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "asm/isa.h"
#include "asm/source_family.h"

namespace zlas {

struct Options {
  std::string source;
  std::string output;  // empty: the source name with .o
  bool want_listing = false;
  std::string listing;  // empty: the source name with .lst
  std::vector<std::string> include_dirs;
  std::vector<std::pair<std::string, std::string>> defines;  // -D NAME[=VALUE]
  Dialect dialect = Dialect::I8080;
  bool dialect_given = false;  // --8080 or --z80 was given
  bool sdcc = false;           // SDCC's assembly (--sdcc, or told by the content)
  // The work a pass may do: lines assembled plus repetitions begun. A fuzz
  // target sets it lower, so that a runaway source ends sooner.
  uint64_t work_budget = 1'000'000;
  std::optional<SourceFamily> family;  // --style; otherwise the source tells
};

struct AssemblyResult {
  int errors = 0;
  int warnings = 0;
  std::vector<uint8_t> object;          // the module; empty after an error
  std::string listing;                  // when asked for
  std::vector<std::string> files_read;  // the source and every file it included
  bool has_names = false;               // SDCC assembly: `names` is the object's side file
  std::string names;                    // the long names of its stored names
};

// Two passes over the source: labels and sizes, then bytes and items.
// Messages go to standard error as they come.
AssemblyResult assemble(const Options& options);

}  // namespace zlas
