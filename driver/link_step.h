// The link: the start-up module, the inputs in their order, the C library
// for a C program and the runtime library, into a com program with its
// symbol listing; and, with --hex, the program as Intel hex.
#pragma once

#include "driver/build.h"

namespace zlcc {

// The program's name: -o, else the first input's name with .com, in the
// current directory.
std::string program_name(const Options& o);

// `path` with the extension of its last component replaced by `extension`
// (added when there is none).
std::string with_extension(const std::string& path, const std::string& extension);

bool link_program(Build& b);

}  // namespace zlcc
