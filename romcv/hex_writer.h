// Intel hexadecimal records with 16-bit addresses: data records of up to 16
// bytes and the end-of-file record, each line ended by CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "romcv/romcv_state.h"

namespace romcv {

// The longest record line, a spaced record of 16 bytes with its CR LF,
// takes 65 characters. A record is formatted into a local line and written
// out whole, in one write, once it is complete.
constexpr std::size_t kRecordLineMax = 80;

// Converts the image's bytes of the addresses from `start` up to, not
// including, `end` (the range wraps past 0xFFFF like every address) into data
// records at the running `record_addr`. Leaves `record_count` at 0. A range
// that runs past the end of the image, or a failed seek or read, ends the
// run after the records of the bytes read so far.
[[nodiscard]] bool convert_range(ConverterState& st, uint16_t start, uint16_t end);

// Ends the run with `message` when the image fails a range: the bytes of the
// range read so far go out as records first.
[[nodiscard]] bool image_failed(ConverterState& st, const char* message);
[[nodiscard]] bool read_failed(ConverterState& st);

// Writes `record_buf` (`record_count` bytes, at least 1) as one data record
// at `record_addr`, then advances `record_addr` past it and empties the buffer.
[[nodiscard]] bool put_record(ConverterState& st);

// Writes the end-of-file record.
[[nodiscard]] bool put_end_record(ConverterState& st);

// How the digits of a record are written: letter case and spacing, taken
// from the state once per record.
struct HexStyle {
  const char (*pairs)[2];  // the two digits of each byte value
  bool spaced;
};
HexStyle hex_style(const ConverterState& st);

// Formats one field of 2 (width 1) or 4 (width 2) hexadecimal digits at
// `out`, with a blank ahead of it in spaced format; returns the position
// after it.
inline char* put_hex(const HexStyle& style, char* out, unsigned value, int width) {
  *out = ' ';
  out += style.spaced;  // the blank stays only in spaced format
  if (width == 2) {
    std::memcpy(out, style.pairs[(value >> 8) & 0xFF], 2);
    out += 2;
  }
  std::memcpy(out, style.pairs[value & 0xFF], 2);
  return out + 2;
}

// The checksum of the record in `record_buf` at `record_addr`: the byte that
// makes all bytes of the record add up to 0 modulo 256.
uint8_t record_checksum(const ConverterState& st);

// Flushes and closes the output after the last record. The output is
// standard output itself after option '.', which is flushed but stays open.
[[nodiscard]] bool close_output(ConverterState& st);

}  // namespace romcv
