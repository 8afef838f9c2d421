// The end of pass 1: segment origins, common blocks, sized externals, STKTOP,
// undefined symbols, and the final address of every symbol.
#pragma once

#include <cstdint>

namespace linker {

struct LinkContext;
struct SymbolEntry;

void end_pass1(LinkContext& ctx);

// Adds origin to the value of every node from head through the tail.
void rebase_list(SymbolEntry* head, uint16_t origin);

}  // namespace linker
