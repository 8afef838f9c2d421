// The command line, option strings and the interactive option menu.
#pragma once

#include <string>
#include <vector>

#include "romcv/romcv_state.h"

namespace romcv {

// Walks the argument words (args[0] is the program's name): carries out
// option strings, opens the image and a named output, then creates the
// default output, reads the default listing when no code end is known yet,
// and prints the summary line.
[[nodiscard]] bool scan_args(ConverterState& st, const std::vector<std::string>& args);

// Carries out one option string, character by character.
[[nodiscard]] bool do_options(ConverterState& st, const std::string& options);

}  // namespace romcv
