// Tokens of a line of SDCC's assembly (the ASxxxx syntax).
//
// Names are letters, digits, '_', '.' and '$', not starting with a digit,
// and case-sensitive (`_foo` and `_FOO` are two names). A run of digits ended
// by '$' is a temporary label (`00101$`), a name too. Numbers are decimal,
// or carry a prefix: 0x/0X or 0h/0H hexadecimal, 0o/0O or 0q/0Q octal, 0b/0B
// binary, 0d/0D decimal; 'c and 'c' are characters. A lone '.' is the
// location counter, a name. "..." is a string (for .ascii). ';' starts a
// comment. The punctuation is # ( ) , : :: = + - * / % & | ^ ~ << >> < >.
// AF' is a name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "asm/lexer.h"

namespace zlas {

// Tokens of the line up to a comment, ending with an End token; columns are
// 1-based in the line.
std::vector<Token> tokenize_asxxxx(std::string_view line, std::vector<LexError>& errors);
// The same into `out`, whose storage is reused from line to line.
void tokenize_asxxxx(std::string_view line, std::vector<Token>& out, std::vector<LexError>& errors);

// Reads a number as the lexer does: false with `error` when the text is none.
bool parse_asxxxx_number(std::string_view text, uint32_t& value, std::string& error);

// Whether a name is a temporary label: digits ended by '$'.
bool is_temporary_label(std::string_view name);

}  // namespace zlas
