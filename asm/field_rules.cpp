/*
 * Checks 16-bit expression values against narrower instruction fields without touching any
 * assembler state; an empty optional means no fault was found.
 */
#include "asm/field_rules.h"

namespace zlas {

std::optional<std::string> byte_fault(const Value& v) {
  // Negative numbers are stored wrapped, so -256 arrives as 0xFF00 and passes; a value that is not
  // absolute passes unchecked.
  if (v.is_absolute() && v.offset > 0xFF && v.offset < 0xFF00)
    return "value " + std::to_string(v.offset) + " does not fit in a byte";
  return std::nullopt;
}

std::optional<std::string> displacement_fault(const Value& v) {
  if (!v.is_absolute()) return std::string("an index displacement must be a constant");
  const auto d = static_cast<int16_t>(v.offset);
  if (d < -128 || d > 127) return "index displacement " + std::to_string(d) + " is outside -128..127";
  return std::nullopt;
}

RelativeJump relative_jump(const Value& target, const Value& here) {
  RelativeJump j;
  j.known = target.base == here.base && target.base != Base::Linker &&
            (target.base != Base::Symbol || target.symbol == here.symbol);
  if (!j.known) return j;
  // The cast wraps the difference to a signed number: a target equal to `here` gives 0xFFFF, which
  // is -1.
  const auto d = static_cast<int16_t>(static_cast<uint16_t>(target.offset - (here.offset + 1)));
  if (d < -128 || d > 127) j.fault = "relative jump out of range (" + std::to_string(d) + " bytes; -128..127 reach)";
  j.displacement = static_cast<uint8_t>(d & 0xFF);
  return j;
}

}  // namespace zlas
