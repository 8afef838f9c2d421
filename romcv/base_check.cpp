#include "romcv/base_check.h"

#include "romcv/hex_writer.h"

namespace romcv {

bool check_base(ConverterState& st) {
  // On the true values: an origin of 0, 1 or 2 is always too low, and so is
  // every origin when the base is 0xFFFD or more.
  const unsigned lowest = static_cast<unsigned>(st.image_base) + 3;
  if (st.corg < lowest || st.dorg < lowest) {
    std::fputs("Error: origin of code or data less than base address!\n", st.messages);
    return end_run(st, 1);
  }

  // Bytes the image lacks stay zero; a range that then runs past the end of
  // the image reports it.
  for (uint8_t& b : st.record_buf) b = 0;
  if (std::fseek(st.input_fd, 0, SEEK_SET) != 0) return read_failed(st);
  std::size_t got = 0;
  while (got < 3) {
    std::size_t n = std::fread(st.record_buf + got, 1, 3 - got, st.input_fd);
    if (n == 0) break;
    got += n;
  }
  if (std::ferror(st.input_fd)) return read_failed(st);

  const uint16_t target = static_cast<uint16_t>(st.record_buf[1] | (st.record_buf[2] << 8));
  if (target < st.corg || target > st.cend) {
    std::fputs("Warning: base has been moved!\n", st.messages);
    // The code is then read from file offset 3; `record_addr` keeps the old base.
    st.image_base = static_cast<uint16_t>(st.corg - 3);
  }

  st.record_count = 3;
  return put_record(st);
}

}  // namespace romcv
