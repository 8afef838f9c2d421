// The command line, option strings and the interactive option menu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// Reads the run of hexadecimal digits that starts at `pos` into `dest` (only
// the last four digits count; 0 when there is none) and returns the position
// of the run's last digit, i.e. pos + n - 1. With no digit that is one before
// `pos` (wrapping when pos is 0); the option walk steps on by one after it.
std::size_t get_hex(uint16_t& dest, std::string_view text, std::size_t pos);

// Prints the six menu lines and the prompt.
void show_menu(ConverterState& st);

}  // namespace romcv
