#include "romcv/run.h"

#include <new>
#include <optional>

#include "romcv/base_check.h"
#include "romcv/help.h"
#include "romcv/hex_writer.h"
#include "romcv/options.h"
#include "romcv/romcv_state.h"

namespace romcv {

namespace {

bool convert(ConverterState& st, const std::vector<std::string>& args) {
  st.image_base = 0x100;
  if (!scan_args(st, args)) return false;
  if (st.image_base != st.corg) {
    // The image begins with a three-byte jump at the base.
    st.record_addr = st.image_base;
    if (!check_base(st)) return false;
  } else {
    st.record_addr = st.corg;
  }
  if (!convert_range(st, st.corg, st.cend)) return false;
  if (!convert_range(st, st.dorg, st.dend)) return false;
  if (!put_end_record(st)) return false;
  return close_output(st);
}

}  // namespace

int run_romcv(const std::vector<std::string>& args, std::FILE* in, std::FILE* out) {
  if (std::optional<int> status = answer_help_or_version(args, out)) return *status;
  ConverterState st;
  st.messages = out;
  st.menu_input.file = in;
  try {
    if (convert(st, args)) st.exit_status = 0;
  } catch (const std::bad_alloc&) {
    // Only a line or a name of unbounded length can take more memory than
    // there is.
    std::fputs("romcv: out of memory!\n", out);
    st.exit_status = 1;
  }
  // A created output still open here is one the records never reached (the
  // run ended before them, or option '.' sent them elsewhere), or one whose
  // write has already failed and been reported.
  finish_output(st);
  if (st.input_fd) std::fclose(st.input_fd);
  std::fflush(out);
  return st.exit_status;
}

}  // namespace romcv
