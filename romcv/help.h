// The two words every program of the project answers: --help and --version.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace romcv {

// When one of the argument words after the program's name is exactly
// "--help" or "--version" (the first of them decides), prints the usage or
// the version line on `out` and returns the exit status 0; nothing is opened.
// Otherwise returns nothing, and a word that begins with '-' or '.' is an
// option string as always ("--hex" is the letters -, h, e, x).
std::optional<int> answer_help_or_version(const std::vector<std::string>& args, std::FILE* out);

// The text --help prints.
extern const char kHelpText[];

}  // namespace romcv
