// The Z80 instruction table in Zilog mnemonics.
#include "asm/isa.h"

namespace zlas {

bool is_register_name_z80(std::string_view) { return false; }

bool is_mnemonic_z80(std::string_view) { return false; }

Encoded encode_z80(std::string_view, const std::vector<Operand>&, Emitter&) {
  return Encoded::NotInstruction;
}

}  // namespace zlas
