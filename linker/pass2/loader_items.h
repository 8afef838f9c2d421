// The loader-item stream of a module: literal bytes, relocated words and
// bytes, expressions, segment switches, gaps and the entry point, turned into
// bytes of the image.
#pragma once

#include <cstdint>

namespace linker {

struct LinkContext;

// Loads the module whose header lies at `offset` of the current input.
void load_module(LinkContext& ctx, uint32_t offset);

// Reads the rest of the operand that begins with `first` and returns its value.
uint16_t read_operand(LinkContext& ctx, uint8_t first);
// The 12-bit number of the low 4 bits of `first` and the next byte.
uint16_t read_index(LinkContext& ctx, uint8_t first);

// The expression operators on 16-bit values; never fails, whatever the operands.
uint16_t apply_operator(uint8_t op, uint16_t a, uint16_t b);

}  // namespace linker
