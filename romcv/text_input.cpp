/*
 * Cleans text input byte by byte into lines and parses hexadecimal digits out of strings. The
 * ended flag in TextInput carries over between calls, so once Ctrl-Z or end of file is met, later
 * calls read nothing more.
 */
#include "romcv/text_input.h"

#include <filesystem>
#include <system_error>

namespace romcv {

namespace {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool is_openable_file(const std::string& path) {
  std::error_code ec;
  return !std::filesystem::is_directory(path, ec);
}

bool read_text_line(TextInput& in, std::string& line, std::size_t max) {
  line.clear();
  if (!in.file) in.ended = true;
  while (!in.ended && line.size() < max) {
    int c = std::fgetc(in.file);
    if (c == EOF) {
      in.ended = true;
      break;
    }
    c &= 0x7F;
    if (c == 0x1A) {
      in.ended = true;
      break;
    }
    // Dropped characters do not count towards `max`.
    if (c == 0 || c == '\r') continue;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

std::size_t get_hex(uint16_t& dest, std::string_view text, std::size_t pos) {
  std::size_t n = 0;
  while (pos + n < text.size() && hex_digit_value(text[pos + n]) >= 0) ++n;
  uint16_t value = 0;
  uint16_t weight = 1;
  // Goes from the last digit back. After four digits the weight wraps to 0, so "12345" gives
  // 0x2345.
  for (std::size_t i = n; i-- > 0;) {
    value = static_cast<uint16_t>(value + hex_digit_value(text[pos + i]) * weight);
    weight = static_cast<uint16_t>(weight * 16);
  }
  dest = value;
  return pos + n - 1;
}

}  // namespace romcv
