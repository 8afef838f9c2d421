/*
 * Tests one opcode byte against a fixed list; a prefix byte decides alone, whatever byte follows
 * it.
 */
#include "runner/z80_only.h"

namespace zlrun {

bool z80_only_opcode(uint8_t opcode) {
  switch (opcode) {
    case 0x08:
    case 0x10:
    case 0x18:
    case 0x20:
    case 0x28:
    case 0x30:
    case 0x38:
    case 0xCB:
    case 0xD9:
    case 0xDD:
    case 0xED:
    case 0xFD: return true;
    default: return false;
  }
}

}  // namespace zlrun
