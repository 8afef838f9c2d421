// The rules of the fields an instruction fills, the same in every dialect:
// which values a byte, an index displacement and a relative jump take, and
// the message when one does not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "asm/expr.h"

namespace zlas {

// A byte takes -256..255, or a value the linker finishes.
std::optional<std::string> byte_fault(const Value& v);

// An index displacement is a constant of -128..127.
std::optional<std::string> displacement_fault(const Value& v);

// A relative jump to `target` from the displacement byte at `here`: known now
// when both lie in the same place (one segment, or one symbol's block), then
// the displacement is target - (here + 1).
struct RelativeJump {
  bool known = false;
  uint8_t displacement = 0;
  std::optional<std::string> fault;  // known, but out of reach
};
RelativeJump relative_jump(const Value& target, const Value& here);

}  // namespace zlas
