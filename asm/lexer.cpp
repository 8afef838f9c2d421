// The lexer: names, numbers, strings, punctuation.
#include "asm/lexer.h"

#include <array>

namespace zlas {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = chars::to_upper(c);
  return out;
}

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char u = chars::to_upper(c);
  if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
  return 99;
}

// The digits of text[0, end), the `$` separators skipped.
bool read_digits(std::string_view text, size_t end, int radix, uint32_t& value, std::string& error) {
  uint64_t v = 0;
  bool any = false;
  for (size_t i = 0; i < end; ++i) {
    const char c = text[i];
    if (c == '$') continue;
    any = true;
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
  if (!any) {
    error = "number without digits";
    return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool parse_number(std::string_view text, int radix, uint32_t& value, std::string& error) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return read_digits(text.substr(2), text.size() - 2, 16, value, error);
  size_t last = text.size();
  while (last > 0 && text[last - 1] == '$') --last;
  if (last == 0) return read_digits(text, 0, radix, value, error);
  const char suffix = chars::to_upper(text[last - 1]);
  // A suffix that is also a digit of the radix in force is a digit.
  int r = 0;
  if (suffix == 'H')
    r = 16;
  else if (suffix == 'O' || suffix == 'Q')
    r = 8;
  else if (suffix == 'B' && radix <= 11)
    r = 2;
  else if (suffix == 'D' && radix <= 13)
    r = 10;
  if (r != 0) return read_digits(text, last - 1, r, value, error);
  return read_digits(text, text.size(), radix, value, error);
}

std::string string_chars(const Token& t) {
  std::string out;
  const std::string_view s = t.text;
  const char quote = s[0];
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        out += quote;
        ++i;
        continue;
      }
      break;
    }
    out += s[i];
  }
  return out;
}

size_t string_length(const Token& t) {
  size_t n = 0;
  const std::string_view s = t.text;
  const char quote = s[0];
  for (size_t i = 1; i < s.size(); ++i, ++n) {
    if (s[i] != quote) continue;
    if (i + 1 < s.size() && s[i + 1] == quote) {
      ++i;
      continue;
    }
    break;
  }
  return n;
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
  // Most punctuation stands alone: the second character rules it out
  // before the first is looked at.
  if (b != ':' && b != '#' && b != '=' && b != '<' && b != '>') return false;
  switch (a) {
    case ':': return b == ':';
    case '#': return b == '#';
    case '<': return b == '=' || b == '>' || b == '<';
    case '>': return b == '=' || b == '>';
    case '=': return b == '=';
    default: return false;
  }
}

// The operator words, told by their hashes and then their letters.
struct OperatorSpelling {
  std::string_view spelling;
  Word word;
};
// clang-format off
constexpr std::array<OperatorSpelling, 17> kOperatorWords{{
    {"OR", Word::Or},   {"XOR", Word::Xor}, {"AND", Word::And}, {"NOT", Word::Not},   {"EQ", Word::Eq},
    {"NE", Word::Ne},   {"LT", Word::Lt},   {"LE", Word::Le},   {"GT", Word::Gt},     {"GE", Word::Ge},
    {"MOD", Word::Mod}, {"SHL", Word::Shl}, {"SHR", Word::Shr}, {"HIGH", Word::High}, {"LOW", Word::Low},
    {"NUL", Word::Nul}, {"TYPE", Word::Type},
}};
// clang-format on
constexpr auto kOperatorIndex =
    chars::WordIndex<256>::of(kOperatorWords, [](const OperatorSpelling& w) { return w.spelling; });

Word operator_word(std::string_view name, uint32_t hash) {
  if (name.size() < 2 || name.size() > 4) return Word::None;
  const int k = kOperatorIndex.find(
      hash, [name](size_t place) { return chars::same_word(name, kOperatorWords[place].spelling); });
  return k < 0 ? Word::None : kOperatorWords[static_cast<size_t>(k)].word;
}

}  // namespace

std::vector<Token> tokenize(std::string_view text, int column0, int radix, std::vector<LexError>& errors) {
  std::vector<Token> tokens;
  tokenize(text, column0, radix, errors, tokens);
  return tokens;
}

namespace {

// The end of the number that starts at `p`: letters, digits and `$`.
// `decimal` is its value when it is written in decimal digits alone and
// fits in 16 bits (most numbers are), else `decimal_only` is false.
const char* scan_number(const char* p, const char* end, uint32_t& decimal, bool& decimal_only) {
  uint32_t v = 0;
  bool only = true;
  for (; p < end; ++p) {
    const char c = *p;
    if (chars::has(c, chars::kDigit) && v <= 0xFFFF)
      v = v * 10 + static_cast<uint32_t>(c - '0');
    else if (chars::has(c, chars::kLetter | chars::kDigit) || c == '$')
      only = false;
    else
      break;
  }
  decimal = v;
  decimal_only = only && v <= 0xFFFF;
  return p;
}

// The end of the name that starts at `p`, its hash taken on the way; the
// apostrophe of AF' belongs to the name.
const char* scan_name(const char* p, const char* end, uint32_t& hash) {
  const char* q = p;
  uint32_t h = chars::kHashStart;
  for (char folded; q < end && (folded = chars::name_fold(*q)) != 0; ++q)
    h = (h ^ static_cast<unsigned char>(folded)) * chars::kHashPrime;
  if (q - p == 2 && q < end && *q == '\'' && chars::to_upper(p[0]) == 'A' && chars::to_upper(p[1]) == 'F') {
    h = chars::hash_step(h, '\'');
    ++q;
  }
  hash = h;
  return q;
}

// The end of the string whose quote is at `p` (past its closing quote, or
// the end of the text when it has none).
const char* scan_string(const char* p, const char* end, bool& closed) {
  const char quote = *p++;
  while (p < end) {
    if (*p++ != quote) continue;
    if (p < end && *p == quote) {
      ++p;
      continue;
    }
    closed = true;
    return p;
  }
  closed = false;
  return p;
}

}  // namespace

void tokenize(std::string_view text, int column0, int radix, std::vector<LexError>& errors,
              std::vector<Token>& tokens) {
  tokens.clear();
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  const char* last_end = nullptr;  // where the token before ended: none yet
  for (;;) {
    // The class that ends the blanks is the one the token starts with.
    chars::Start kind = chars::Start::Blank;
    while (p < end && (kind = chars::starts(*p)) == chars::Start::Blank) ++p;
    if (p == end) break;
    const char* const start = p;
    Token t;
    t.column = column0 + static_cast<int>(p - begin);
    t.space_before = p != last_end;
    // Told by branches in the order of frequency, not by a jump table,
    // whose one indirect branch the processor mispredicts token after token.
    if (kind == chars::Start::Name) {
      p = scan_name(p, end, t.hash);
      t.kind = TokenKind::Name;
      t.word = operator_word(std::string_view(start, static_cast<size_t>(p - start)), t.hash);
    } else if (kind == chars::Start::Punct) {
      p += p + 1 < end && is_punct2(*p, p[1]) ? 2 : 1;
      t.kind = TokenKind::Punct;
    } else if (kind == chars::Start::Number) {
      bool decimal_only = true;
      p = scan_number(p, end, t.value, decimal_only);
      t.kind = TokenKind::Number;
      if (radix != 10 || !decimal_only) {
        t.value = 0;
        std::string error;
        if (!parse_number(std::string_view(start, static_cast<size_t>(p - start)), radix, t.value, error))
          errors.push_back(LexError{t.column, error});
      }
    } else if (kind == chars::Start::String) {
      bool closed = false;
      p = scan_string(p, end, closed);
      if (!closed) errors.push_back(LexError{t.column, "unterminated string"});
      t.kind = TokenKind::String;
    } else {  // a comment: blanks were taken above
      break;
    }
    t.text = std::string_view(start, static_cast<size_t>(p - start));
    last_end = p;
    tokens.push_back(t);
  }
  Token& last = tokens.emplace_back();
  last.column = column0 + static_cast<int>(text.size());
}

size_t operand_end(const std::vector<Token>& tokens, size_t pos) {
  int depth = 0;
  for (;; ++pos) {
    const Token& t = tokens[pos];
    if (t.kind == TokenKind::End) return pos;
    if (t.kind != TokenKind::Punct || t.text.size() != 1) continue;
    if (t.text[0] == ',' && depth == 0) return pos;
    if (t.text[0] == '(') ++depth;
    if (t.text[0] == ')') --depth;
  }
}

}  // namespace zlas
