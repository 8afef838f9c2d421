// How the converter reads what it is given as text: the lines of the
// listing and of the menu, hexadecimal numbers in options and in the
// listing, and which names it can open as input files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace romcv {

// A text input as the converter reads it (the listing, the menu line): every
// byte reduced to its low 7 bits, NUL and CR dropped, and Ctrl-Z (0x1A)
// ending the input for good.
struct TextInput {
  std::FILE* file = nullptr;
  bool ended = false;
};

// Reads one line of text input: up to and including its newline, at most
// `max` characters (a longer line comes in pieces on later calls). Returns
// false at end of input with nothing read.
bool read_text_line(TextInput& in, std::string& line, std::size_t max);

// Reads the run of hexadecimal digits that starts at `pos` into `dest` (only
// the last four digits count; 0 when there is none) and returns the position
// of the run's last digit, i.e. pos + n - 1. With no digit that is one before
// `pos` (wrapping when pos is 0); the option walk steps on by one after it.
std::size_t get_hex(uint16_t& dest, std::string_view text, std::size_t pos);

// Whether the path can be opened as an input file: a directory opens on some
// hosts but cannot be read, and counts as a file that cannot be opened.
bool is_openable_file(const std::string& path);

}  // namespace romcv
