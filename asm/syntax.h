// A source syntax: how one way of writing assembly source spells its
// statements. A syntax is its directive table and its statement reader and
// parser; the rest of the assembler sees only `Statement` and `Directive`.
// Another syntax is one more table and parser behind this record.
#pragma once

#include <string_view>
#include <vector>

#include "asm/directives.h"
#include "asm/lexer.h"
#include "asm/statement.h"

namespace zlas {

struct Syntax {
  // The directive a word spells, letter case aside, or None.
  Directive (*directive)(std::string_view word);
  // Cuts the statement's text into tokens in the radix in force; lexical
  // faults are collected, not reported. A comment statement gets no tokens
  // but the End token and returns false.
  bool (*read)(Statement& statement, int radix, std::vector<LexError>& errors);
  // Finds the label and the operation in the tokens.
  void (*parse)(Statement& statement, const Vocabulary& vocabulary);
};

// The syntax of the macro assemblers of the 8080 and Z80 systems: labels in
// column 1 or ended by `:`, `name EQU value`, `;` comments, `*` comment lines.
const Syntax& standard_syntax();

// Whether the statement begins with a label written without a colon: a
// name in column 1 (or first after `!`) that names no operation, or that
// spells a directive but has an operation behind it (PAGE DB 2).
bool label_without_colon(const Statement& statement, const Vocabulary& vocabulary);

}  // namespace zlas
