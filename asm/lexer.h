// Tokens of one statement.
//
// A statement is split into names, numbers, strings and punctuation; a `;`
// outside a string ends it. Numbers are read here, in the radix in force:
// decimal by default, hex as 0FFH or 0xFF, binary 1010B, octal 17O or 17Q,
// decimal 10D, with `$` inside a number an ignored separator (0FF$FFH).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asm/characters.h"

namespace zlas {

enum class TokenKind : uint8_t { Name, Number, String, Punct, End };

// The operator words of expressions, told once as a name is read.
enum class Word : uint8_t { None, Or, Xor, And, Not, Eq, Ne, Lt, Le, Gt, Ge, Mod, Shl, Shr, High, Low, Nul, Type };

// A token points into the statement's text; it owns nothing, so a
// statement's tokens are a plain array the reader fills again and again.
struct Token {
  std::string_view text;  // as written; for a string, with its quotes
  uint32_t value = 0;     // a number's value
  uint32_t hash = 0;      // a name's hash (chars::name_hash)
  int column = 0;         // 1-based column of the first character
  TokenKind kind = TokenKind::End;
  Word word = Word::None;  // a name that spells an operator word
  bool space_before = false;

  bool is(std::string_view punct) const { return kind == TokenKind::Punct && text == punct; }
};

// A string token's characters: between its quotes, a doubled quote made
// single.
std::string string_chars(const Token& t);
// How many characters string_chars gives.
size_t string_length(const Token& t);

struct LexError {
  int column;
  std::string message;
};

// Tokens of `text` up to a `;` comment, ending with an End token. `column0`
// is the column of text[0] in its line.
std::vector<Token> tokenize(std::string_view text, int column0, int radix, std::vector<LexError>& errors);
// The same into `tokens`, which is cleared first and keeps its storage.
void tokenize(std::string_view text, int column0, int radix, std::vector<LexError>& errors, std::vector<Token>& tokens);

// Where the operand that starts at `pos` ends: at the next comma outside
// parentheses, or at the End token.
size_t operand_end(const std::vector<Token>& tokens, size_t pos);

// Reads a number as the lexer does (the token's characters).
bool parse_number(std::string_view text, int radix, uint32_t& value, std::string& error);

// The statements of a line: `!` outside strings and comments separates them.
// Each piece keeps its offset in the line for columns.
struct Piece {
  std::string_view text;
  int column0;
};
std::vector<Piece> split_statements(std::string_view line);

// The upper-case spelling of a name.
std::string upper(std::string_view s);
// Whether `s` is `upper_word`, which is written in upper case, letter case
// aside: only `s` is folded.
inline bool equals_upper(std::string_view s, std::string_view upper_word) {
  if (s.size() != upper_word.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (chars::to_upper(s[i]) != upper_word[i]) return false;
  return true;
}

inline bool is_name_start(char c) { return chars::has(c, chars::kNameStart); }
inline bool is_name_char(char c) { return chars::has(c, chars::kNameChar); }

// Whether the apostrophe at `i` ends the register name AF' (the name standing
// alone, in either case) rather than starting a string.
bool ends_af_prime(std::string_view line, size_t i);

// Strings in a line, for the scans that must not look inside them (the
// statement separator `!`, comments, macro parameters, arguments): a ' or "
// opens a string, except the apostrophe of AF', and the same character
// closes it. A doubled quote closes and opens again, so it stays inside.
class QuoteScanner {
 public:
  // Whether the character at `i` opens a string.
  static bool opens(std::string_view line, size_t i);
  bool in_string() const { return quote_ != 0; }
  // Takes the character at `i`, the next one of the scan: true when it
  // belongs to a string, its quotes included.
  bool take(std::string_view line, size_t i);

 private:
  char quote_ = 0;
};

}  // namespace zlas
