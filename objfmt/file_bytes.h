// Whole files as bytes, for the companion programs: read in one piece, and
// written so that a reader never sees half a file (a new file beside the old
// one, renamed over it once complete).
#pragma once

#include <string>

#include "objfmt/records.h"

namespace objfmt {

// False, with a reason, when the file cannot be opened or read (a directory,
// say).
bool read_file(const std::string& path, Bytes& bytes, std::string& why);
// False, with a reason, when it cannot be written; the old file is then as it was.
bool replace_file(const std::string& path, const Bytes& bytes, std::string& why);

}  // namespace objfmt
