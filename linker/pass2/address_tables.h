// Pass 2 turns a module's symbol records and value records into tables of
// final addresses, and checks every global code, data and udata symbol
// against the value pass 1 gave it.
#pragma once

#include <cstdint>
#include <vector>

namespace linker {

struct LinkContext;

// Reads the module's symbol records from the current input position.
void load_symbol_slots(LinkContext& ctx);
// Reads the value records that follow them.
void load_value_slots(LinkContext& ctx);

// Table access that never leaves the table: an index at or beyond its size
// reads as 0.
inline uint16_t slot(const std::vector<uint16_t>& table, uint16_t index) {
  return index < table.size() ? table[index] : 0;
}

}  // namespace linker
