// The linker's symbol listing as the converter reads it, the text input
// rules it is read by, and the base check of the image's start-up jump.
#pragma once

#include <cstddef>
#include <string>

#include "romcv/romcv_state.h"

namespace romcv {

// Whether the path can be opened as an input file: a directory opens on some
// hosts but cannot be read, and counts as a file that cannot be opened.
bool is_openable_file(const std::string& path);

// Reads one line of text input: up to and including its newline, at most
// `max` characters (a longer line comes in pieces on later calls). Returns
// false at end of input with nothing read.
bool read_text_line(TextInput& in, std::string& line, std::size_t max);

// Reads the listing `name` and takes _Corg_, _Cend_, _Dorg_ and _Dend_ from
// it; reading stops at the line after the one that made both ends non-zero.
// A listing that cannot be opened ends the run.
[[nodiscard]] bool read_sym_file(ConverterState& st, const std::string& name);

// The line's second word (the symbol name), whole.
void second_word(std::string& dest, const std::string& line);

// Checks the origins against the base, sends the image's three-byte jump as
// the first record and moves the base when the jump does not lead into the
// code. Needs `record_addr` set to `image_base` and the image not yet read.
[[nodiscard]] bool check_base(ConverterState& st);

}  // namespace romcv
