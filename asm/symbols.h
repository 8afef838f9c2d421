// The rules of the module's symbols: definitions (labels, EQU, SET),
// declarations (PUBLIC, WEAK, EXTRN), the checks of the records once the
// second pass is over, and the records and listing entries they become.
#pragma once

#include <cstddef>
#include <vector>

#include "asm/lexer.h"
#include "asm/listing.h"
#include "asm/object_output.h"
#include "asm/symbol_table.h"

namespace zlas {

class Assembly;

// Defines `name` (a token of the statement) as `v`: a Label (defined once)
// or a Variable (redefinable).
void define_symbol(Assembly& a, const Token& name, const Value& v, SymbolKind kind);
// A label: the location counter where the statement begins.
void define_label(Assembly& a, const Token& name, bool make_public);

// PUBLIC (WEAK) and EXTRN with their name lists from token `pos` on.
void declare_public(Assembly& a, size_t pos, bool weak);
void declare_external(Assembly& a, size_t pos);

// After the second pass: every public symbol defined with a value a public
// symbol can have, no name both external and public, names alike in their
// first eight characters warned about.
void check_records(Assembly& a);

// The symbol records, in record order.
std::vector<SymbolOut> symbol_records(const SymbolTable& symbols);
// The listing's symbol table, by name.
std::vector<ListSymbol> listed_symbols(const SymbolTable& symbols);

}  // namespace zlas
