// Intel hexadecimal records with 16-bit addresses: data records of up to 16
// bytes and the end-of-file record, each line ended by CR LF.
#pragma once

#include <cstdint>

#include "romcv/romcv_state.h"

namespace romcv {

// Converts the image's bytes of the addresses from `start` up to, not
// including, `end` (the range wraps past 0xFFFF like every address) into data
// records at the running `record_addr`. Leaves `record_count` at 0. A range
// that runs past the end of the image, or a failed seek or read, ends the
// run after the records of the bytes read so far.
[[nodiscard]] bool convert_range(ConverterState& st, uint16_t start, uint16_t end);

// Ends the run when the image cannot be read ("romcv: error reading input
// file!"): the bytes of the range read so far go out as records first.
[[nodiscard]] bool read_failed(ConverterState& st);

// Writes `record_buf` (`record_count` bytes, at least 1) as one data record
// at `record_addr`, then advances `record_addr` past it and empties the buffer.
[[nodiscard]] bool put_record(ConverterState& st);

// Writes the end-of-file record.
[[nodiscard]] bool put_end_record(ConverterState& st);

// Flushes and closes the output after the last record. The output is
// standard output itself after option '.', which is flushed but stays open.
[[nodiscard]] bool close_output(ConverterState& st);
// At the end of every run: the created output, if still open, is put in
// place, or thrown away when a write to it failed.
void finish_output(ConverterState& st);

}  // namespace romcv
