// The end of pass 1: segment origins, common blocks, sized externals, STKTOP,
// undefined symbols, and the final address of every symbol.
#pragma once

#include <cstdint>

namespace linker {

struct LinkContext;
struct SymbolEntry;

void end_pass1(LinkContext& ctx);

// STKTOP, the one external the end of pass 1 gives a value of its own
// (the -s value) when nothing defines it.
bool is_stack_top(const SymbolEntry& e);
// Whether the end of pass 1 reports this external undefined: it has no size
// that makes storage of it, and it is not STKTOP.
bool stays_undefined(const SymbolEntry& e);

// Adds origin to the value of every node from head through the tail.
void rebase_list(SymbolEntry* head, uint16_t origin);

}  // namespace linker
