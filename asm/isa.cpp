// The instruction tables behind one question: which dialect is in force.
#include "asm/isa.h"

namespace zlas {

// Each function here treats a dialect other than I8080 as Z80, the enum having just these two.
bool is_register_name(Dialect dialect, std::string_view name) {
  return dialect == Dialect::I8080 ? is_register_name_8080(name) : is_register_name_z80(name);
}

std::string_view register_spelling(Dialect dialect, std::string_view name) {
  return dialect == Dialect::I8080 ? register_spelling_8080(name) : register_spelling_z80(name);
}

bool is_mnemonic(Dialect dialect, std::string_view mnemonic) {
  return dialect == Dialect::I8080 ? is_mnemonic_8080(mnemonic) : is_mnemonic_z80(mnemonic);
}

// The result is a place in one dialect's own table, so encode must get the same dialect; -1 has to
// be caught before that call, as instruction() does.
int find_instruction(Dialect dialect, std::string_view mnemonic, uint32_t hash) {
  return dialect == Dialect::I8080 ? find_instruction_8080(mnemonic, hash) : find_instruction_z80(mnemonic, hash);
}

void encode(Dialect dialect, int instruction, std::span<const Operand> operands, Emitter& emitter) {
  if (dialect == Dialect::I8080)
    encode_8080(instruction, operands, emitter);
  else
    encode_z80(instruction, operands, emitter);
}

}  // namespace zlas
