// The linker's symbol listing as the converter reads it: the four bounds of
// the code and the data.
#pragma once

#include <string>

#include "romcv/romcv_state.h"

namespace romcv {

// Reads the listing `name` and takes _Corg_, _Cend_, _Dorg_ and _Dend_ from
// it; reading stops at the line after the one that made both ends non-zero.
// A listing that cannot be opened ends the run.
[[nodiscard]] bool read_sym_file(ConverterState& st, const std::string& name);

}  // namespace romcv
