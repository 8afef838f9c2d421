// What each directive does.
//
// Every directive is one action: a function of the statement in hand, its
// operands from token `pos` on, and the name written before it (EQU, SET,
// MACRO; null for the others). The conditionals, the blocks and the
// symbol declarations have their own units; this one holds the table and
// the data, segment, module and listing directives.
#pragma once

#include <cstddef>

#include "asm/directives.h"

namespace zlas {

class Assembly;
struct Token;

void run_directive(Assembly& a, Directive d, size_t pos, const Token* name);

}  // namespace zlas
