// Whole files as bytes, for the companion programs, read in one piece. They
// are written through objfmt/file_replacement.h.
#pragma once

#include <string>

#include "objfmt/file_replacement.h"
#include "objfmt/records.h"

namespace objfmt {

enum class FileKinds { kAny, kRegularOnly };

// False, with a reason, when the file cannot be opened or read (a directory,
// say). With kRegularOnly a device, FIFO or socket is refused before it is
// opened, so that a FIFO with no writer never blocks the run.
bool read_file(const std::string& path, Bytes& bytes, std::string& why, FileKinds kinds = FileKinds::kAny);

}  // namespace objfmt
