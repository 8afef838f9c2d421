// The opcodes a Z80 has and an 8080 lacks: on the 8080 the same bytes are
// undocumented duplicates of other instructions (or do nothing), so an 8080
// program must not contain them where they are executed.
#pragma once

#include <cstdint>

namespace zlrun {

// The first byte of an instruction that only a Z80 executes as intended:
// EX AF,AF' (08), DJNZ (10), JR (18, 20, 28, 30, 38), EXX (D9) and the
// prefixes CB, DD, ED, FD.
bool z80_only_opcode(uint8_t opcode);

}  // namespace zlrun
