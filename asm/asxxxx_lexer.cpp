// The tokens of the ASxxxx syntax.
#include "asm/asxxxx_lexer.h"

#include <cctype>

namespace zlas {

namespace {

// A byte of 80h or above is part of a name: SDCC writes the names of C
// identifiers in UTF-8 as they stand (such a global name is stored short).
bool letter(char c) {
  // The cast comes first because std::isalpha is undefined for a negative char, which a byte of
  // 80h or above is where char is signed.
  const auto u = static_cast<unsigned char>(c);
  return std::isalpha(u) || u >= 0x80 || c == '_' || c == '.' || c == '$';
}
bool digit(char c) { return c >= '0' && c <= '9'; }
bool name_char(char c) { return letter(c) || digit(c); }

// The 99 for a character that is no digit lies above each radix in use, so the caller's single
// test `d >= radix` rejects both a stray character and a digit too large for the base.
int digit_value(char c) {
  if (digit(c)) return c - '0';
  const int u = std::tolower(static_cast<unsigned char>(c));
  if (u >= 'a' && u <= 'z') return u - 'a' + 10;
  return 99;
}

}  // namespace

bool is_temporary_label(std::string_view name) {
  // A lone `$` has no digits before it and stays an ordinary name.
  if (name.size() < 2 || name.back() != '$') return false;
  for (size_t i = 0; i + 1 < name.size(); ++i)
    if (!digit(name[i])) return false;
  return true;
}

bool parse_asxxxx_number(std::string_view text, uint32_t& value, std::string& error) {
  int radix = 10;
  std::string_view digits = text;
  // Only a letter after the leading 0 makes a prefix, so `007` is read as decimal 7.
  if (text.size() >= 2 && text[0] == '0' && std::isalpha(static_cast<unsigned char>(text[1]))) {
    switch (std::tolower(static_cast<unsigned char>(text[1]))) {
      case 'x':
      case 'h': radix = 16; break;
      case 'o':
      case 'q': radix = 8; break;
      case 'b': radix = 2; break;
      case 'd': radix = 10; break;
      default: error = "unknown number prefix '" + std::string(text.substr(0, 2)) + "'"; return false;
    }
    digits = text.substr(2);
  }
  // Reached by a bare prefix such as `0x`, whose digits are cut away above.
  if (digits.empty()) {
    error = "number without digits: '" + std::string(text) + "'";
    return false;
  }
  uint64_t v = 0;
  for (const char c : digits) {
    const int d = digit_value(c);
    if (d >= radix) {
      error = "invalid digit '" + std::string(1, c) + "' in '" + std::string(text) + "'";
      return false;
    }
    v = v * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
    // Testing after each digit keeps v at FFFFh or below before the next multiplication, so digits
    // of any length cannot overflow it: `65536` goes from 6553 to 65536 and fails here.
    if (v > 0xFFFF) {
      error = "number " + std::string(text) + " does not fit in 16 bits";
      return false;
    }
  }
  // The value is written on success alone; a failed read leaves the caller's variable as it was.
  value = static_cast<uint32_t>(v);
  return true;
}

std::vector<Token> tokenize_asxxxx(std::string_view line, std::vector<LexError>& errors) {
  std::vector<Token> out;
  tokenize_asxxxx(line, out, errors);
  return out;
}

void tokenize_asxxxx(std::string_view line, std::vector<Token>& out, std::vector<LexError>& errors) {
  // Only the tokens are cleared; errors are appended to what the caller already holds.
  out.clear();
  size_t i = 0;
  bool space = false;
  // Token texts are views into `line`, so the line's storage must outlive the tokens. Each push
  // also clears `space`, which therefore tells of blanks directly before one token.
  const auto push = [&](TokenKind kind, size_t from, size_t to) {
    Token t;
    t.kind = kind;
    t.text = line.substr(from, to - from);
    t.column = static_cast<int>(from) + 1;
    t.space_before = space;
    if (kind == TokenKind::Name) t.hash = chars::name_hash(t.text);
    out.push_back(std::move(t));
    space = false;
  };
  while (i < line.size()) {
    const char c = line[i];
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      space = true;
      ++i;
      continue;
    }
    const size_t start = i;
    // Letters are taken into the run as well, so `0x1F` is one token and `12ab` is one bad number
    // instead of a number followed by a name. The run halts before `$`, which then decides between
    // a label such as `00101$` and a number.
    if (digit(c)) {
      while (i < line.size() && name_char(line[i]) && line[i] != '$' && line[i] != '.') ++i;
      if (i < line.size() && line[i] == '$' && is_temporary_label(line.substr(start, i + 1 - start))) {
        ++i;
        push(TokenKind::Name, start, i);
        continue;
      }
      // A malformed number still yields its token and the scan goes on, so later errors in the
      // line are found too; the faults that `break` end the scan.
      push(TokenKind::Number, start, i);
      std::string error;
      if (!parse_asxxxx_number(out.back().text, out.back().value, error))
        errors.push_back(LexError{static_cast<int>(start) + 1, error});
      continue;
    }
    if (letter(c)) {
      while (i < line.size() && name_char(line[i])) ++i;
      // AF' names the other accumulator and flags.
      if (i < line.size() && line[i] == '\'' && i - start == 2 &&
          std::tolower(static_cast<unsigned char>(line[start])) == 'a' &&
          std::tolower(static_cast<unsigned char>(line[start + 1])) == 'f')
        ++i;
      push(TokenKind::Name, start, i);
      continue;
    }
    if (c == '\'') {
      if (i + 1 >= line.size()) {
        errors.push_back(LexError{static_cast<int>(start) + 1, "character constant without its character"});
        break;
      }
      // The character is taken unseen, so `';'` gives 3Bh and starts no comment. The closing quote
      // is optional.
      i += 2;
      if (i < line.size() && line[i] == '\'') ++i;
      push(TokenKind::Number, start, i);
      out.back().value = static_cast<uint8_t>(line[start + 1]);
      continue;
    }
    if (c == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) {
        errors.push_back(LexError{static_cast<int>(start) + 1, "string without its closing '\"'"});
        break;
      }
      i = close + 1;
      push(TokenKind::String, start, i);  // its characters: string_chars
      continue;
    }
    const std::string_view two = line.substr(i, 2);
    // The pairs are tried before the single characters, otherwise `<<` would come out as two
    // low-byte operators.
    if (two == "::" || two == "<<" || two == ">>") {
      i += 2;
      push(TokenKind::Punct, start, i);
      continue;
    }
    static constexpr std::string_view kSingle = "#(),:=+-*/%&|^~<>";
    if (kSingle.find(c) != std::string_view::npos) {
      ++i;
      push(TokenKind::Punct, start, i);
      continue;
    }
    errors.push_back(LexError{static_cast<int>(start) + 1, "unexpected character '" + std::string(1, c) + "'"});
    break;
  }
  // The End token is added after an error or a comment as well, since the parsers rely on it as
  // the last token. Its column lies past the whole line, comment included.
  Token end;
  end.kind = TokenKind::End;
  end.column = static_cast<int>(line.size()) + 1;
  end.text = line.substr(line.size());
  out.push_back(std::move(end));
}

}  // namespace zlas
