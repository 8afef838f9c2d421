// The lexer: names, numbers, strings, punctuation.
#include "asm/lexer.h"

#include <cctype>

namespace zlas {

bool is_name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '?' || c == '@' || c == '.' || c == '$';
}

bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '?' || c == '@' || c == '.' || c == '$';
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool equals_upper(std::string_view s, std::string_view upper_word) {
  if (s.size() != upper_word.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != upper_word[i]) return false;
  return true;
}

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
  return 99;
}

bool read_digits(std::string_view digits, int radix, uint32_t& value, std::string& error) {
  if (digits.empty()) {
    error = "number without digits";
    return false;
  }
  uint64_t v = 0;
  for (const char c : digits) {
    const int d = digit_value(c);
    if (d >= radix) {
      error = std::string("invalid digit '") + c + "' in a number of radix " + std::to_string(radix);
      return false;
    }
    v = v * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
    if (v > 0xFFFF) {
      error = "number does not fit in 16 bits";
      return false;
    }
  }
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool parse_number(std::string_view text, int radix, uint32_t& value, std::string& error) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::string digits;
    for (const char c : text.substr(2))
      if (c != '$') digits += c;
    return read_digits(digits, 16, value, error);
  }
  std::string digits;
  for (const char c : text)
    if (c != '$') digits += c;
  const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(digits.back())));
  // A suffix that is also a digit of the radix in force is a digit.
  int r = 0;
  if (last == 'H')
    r = 16;
  else if (last == 'O' || last == 'Q')
    r = 8;
  else if (last == 'B' && radix <= 11)
    r = 2;
  else if (last == 'D' && radix <= 13)
    r = 10;
  if (r != 0)
    digits.pop_back();
  else
    r = radix;
  return read_digits(digits, r, value, error);
}

bool ends_af_prime(std::string_view line, size_t i) {
  return i >= 2 && line[i] == '\'' && (line[i - 1] == 'F' || line[i - 1] == 'f') &&
         (line[i - 2] == 'A' || line[i - 2] == 'a') && (i < 3 || !is_name_char(line[i - 3]));
}

bool QuoteScanner::opens(std::string_view line, size_t i) {
  return line[i] == '"' || (line[i] == '\'' && !ends_af_prime(line, i));
}

bool QuoteScanner::take(std::string_view line, size_t i) {
  if (quote_) {
    if (line[i] == quote_) quote_ = 0;
    return true;
  }
  if (!opens(line, i)) return false;
  quote_ = line[i];
  return true;
}

std::vector<Piece> split_statements(std::string_view line) {
  std::vector<Piece> pieces;
  size_t start = 0;
  QuoteScanner strings;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (strings.take(line, i)) continue;
    if (c == ';') {
      break;
    } else if (c == '!') {
      pieces.push_back(Piece{line.substr(start, i - start), static_cast<int>(start) + 1});
      start = i + 1;
    }
  }
  pieces.push_back(Piece{line.substr(start), static_cast<int>(start) + 1});
  return pieces;
}

namespace {

// The two-character punctuation: :: ## <= >= == <> << >>.
bool is_punct2(char a, char b) {
  switch (a) {
    case ':': return b == ':';
    case '#': return b == '#';
    case '<': return b == '=' || b == '>' || b == '<';
    case '>': return b == '=' || b == '>';
    case '=': return b == '=';
    default: return false;
  }
}

}  // namespace

std::vector<Token> tokenize(std::string_view text, int column0, int radix, std::vector<LexError>& errors) {
  std::vector<Token> tokens;
  tokens.reserve(text.size() / 2 + 2);  // a token and a blank or comma each, at most
  size_t i = 0;
  bool space = true;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n') {
      ++i;
      space = true;
      continue;
    }
    if (c == ';') break;
    Token t;
    t.column = column0 + static_cast<int>(i);
    t.space_before = space;
    space = false;
    const size_t start = i;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '$')) ++i;
      t.kind = TokenKind::Number;
      t.text = text.substr(start, i - start);
      std::string error;
      if (!parse_number(t.text, radix, t.value, error)) errors.push_back(LexError{t.column, error});
    } else if (is_name_start(c)) {
      while (i < text.size() && is_name_char(text[i])) ++i;
      if (i - start == 2 && equals_upper(text.substr(start, 2), "AF") && i < text.size() && text[i] == '\'') ++i;
      t.kind = TokenKind::Name;
      t.text = text.substr(start, i - start);
    } else if (c == '\'' || c == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == c) {
          if (i + 1 < text.size() && text[i + 1] == c) {
            t.str += c;
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        t.str += text[i++];
      }
      if (!closed) errors.push_back(LexError{t.column, "unterminated string"});
      t.kind = TokenKind::String;
      t.text = text.substr(start, i - start);
    } else {
      t.kind = TokenKind::Punct;
      const size_t len = i + 1 < text.size() && is_punct2(c, text[i + 1]) ? 2 : 1;
      t.text = text.substr(i, len);
      i += len;
    }
    tokens.push_back(std::move(t));
  }
  Token end;
  end.column = column0 + static_cast<int>(text.size());
  tokens.push_back(end);
  return tokens;
}

}  // namespace zlas
