// Building classic sources as their users would: each source assembled by
// zlas as it stands, the modules linked by the linker into a bare image whose
// code starts at 100h (the origin such programs were written for).
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace classictest {

struct Build {
  bool assembled = false;  // every source gave an object module
  bool linked = false;     // and the linker made the image
  std::string messages;    // what zlas and the linker said, in order
  testsupport::Bytes image;
};

// Assembles each of `sources` (name, text) in the sandbox and links the
// modules, in that order, with `linker -b 100 -c 100 -o prog.bin`.
Build build_program(const testsupport::Sandbox& sb, const std::vector<std::pair<std::string, std::string>>& sources);

// The image without the zero bytes the linker adds to round a segment to an
// even size: `expected_size` bytes, when everything behind them is zero.
testsupport::Bytes without_padding(const testsupport::Bytes& image, size_t expected_size);

std::string hex(const testsupport::Bytes& bytes);

}  // namespace classictest
