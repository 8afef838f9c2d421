// The converter's run, from the argument words to the end record.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace romcv {

// Runs the converter once. `args` are the argument words with the program's
// name first; `in` is where the menu reads its lines, `out` where every
// message goes (and the records after option '.'). Returns the exit status:
// 0 after the end record or option x, 1 after an error. Every file the run
// opened is closed when it returns; `in` and `out` stay open.
int run_romcv(const std::vector<std::string>& args, std::FILE* in, std::FILE* out);

}  // namespace romcv
