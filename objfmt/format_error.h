// What a reader of the formats reports when the bytes are not what the format
// allows: the place (a byte offset in the file) and what is wrong there.
#pragma once

#include <cstdint>
#include <string>

namespace objfmt {

struct FormatError {
  uint64_t offset = 0;
  std::string message;
};

}  // namespace objfmt
