// The two words every program of the project answers: --help and --version.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace linker {

// When one of the command-line words is exactly "--help" or "--version"
// (the first of them decides), prints the usage or the version line on `out`
// and returns the exit status 0 (1, with a message on standard error, when the
// text cannot be written); the link does not start. Otherwise returns
// nothing and every word keeps its meaning as option letters or file name.
// Words of -f option files are not looked at: there "--help" is letters.
std::optional<int> answer_help_or_version(const std::vector<std::string>& words, std::FILE* out);

// The text --help prints.
extern const char kHelpText[];

}  // namespace linker
