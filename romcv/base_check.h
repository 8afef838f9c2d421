// The base check: an image whose base is not its code origin begins with a
// three-byte jump at the base, ahead of the code.
#pragma once

#include "romcv/romcv_state.h"

namespace romcv {

// Checks the origins against the base, sends the image's three-byte jump as
// the first record and moves the base when the jump does not lead into the
// code. Needs `record_addr` set to `image_base` and the image not yet read.
[[nodiscard]] bool check_base(ConverterState& st);

}  // namespace romcv
