// Source families: telling them from the text, and reading a line by the
// conventions of one.
#include "asm/source_family.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "asm/directives.h"
#include "asm/lexer.h"

namespace zlas {

namespace {

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
char seven_bits(char c) { return static_cast<char>(static_cast<unsigned char>(c) & 0x7F); }

// The words the family is told by, each with what it tells: the words
// that only the relocating assemblers know, in the place of an operation
// (a word that begins with a period is theirs too), the directives that
// are the operation in column 1, and ORG, MACLIB and END.
enum WordRole : uint8_t { kRelocating = 1, kColumnOne = 2, kOrigin = 4, kEnd = 8 };
struct RoleWord {
  std::string_view word;
  uint8_t roles;
};
// clang-format off
constexpr std::array<RoleWord, 14> kRoleWords{{
    {"CSEG", kRelocating | kColumnOne}, {"DSEG", kRelocating | kColumnOne}, {"ASEG", kRelocating | kColumnOne},
    {"COMMON", kRelocating},            {"PUBLIC", kRelocating},            {"EXTRN", kRelocating},
    {"EXTERNAL", kRelocating},          {"EXT", kRelocating},               {"ENTRY", kRelocating},
    {"GLOBAL", kRelocating},            {"NAME", kRelocating},              {"ORG", kColumnOne | kOrigin},
    {"MACLIB", kColumnOne | kOrigin},   {"END", kColumnOne | kEnd},
}};
// clang-format on
constexpr auto kRoleIndex = chars::WordIndex<32>::of(kRoleWords, [](const RoleWord& w) { return w.word; });

// By a word's first byte, the last letters of the role words it begins, as
// bits by the letter's place in the alphabet (a letter's low five bits):
// most words are turned away by these two bytes, before any hashing.
constexpr std::array<uint32_t, 256> kRoleEnds = [] {
  std::array<uint32_t, 256> t{};
  for (const RoleWord& w : kRoleWords) {
    const auto first = static_cast<unsigned char>(w.word.front());
    const uint32_t last = uint32_t{1} << (static_cast<unsigned char>(w.word.back()) & 31);
    t[first] |= last;
    t[first | 0x20] |= last;  // the same in lower case
  }
  return t;
}();

// What a role word tells, found by its hash.
uint8_t roles_of_word(std::string_view w) {
  const int k =
      kRoleIndex.find(chars::name_hash(w), [w](size_t place) { return chars::same_word(kRoleWords[place].word, w); });
  return k < 0 ? 0 : kRoleWords[static_cast<size_t>(k)].roles;
}

// What a word tells of the family, letter case aside.
inline uint8_t roles_of(std::string_view w) {
  if (w.empty()) return 0;
  if (w[0] == '.') return kRelocating | kColumnOne;  // no role word begins with a period
  if (w.size() < 3 || w.size() > 8) return 0;
  if (((kRoleEnds[static_cast<unsigned char>(w[0])] >> (static_cast<unsigned char>(w.back()) & 31)) & 1) == 0) return 0;
  return roles_of_word(w);
}

// The characters of a word in the place of the operation: a name's, with
// bit 7 cleared first.
constexpr std::array<bool, 256> kOperationChar = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = chars::has(static_cast<char>(c & 0x7F), chars::kNameChar);
  return t;
}();

// What the word in the place of the operation tells: the first one after
// leading blanks, or the one after a label (in column one, or ended by a
// colon). The line at `p` ends at a byte that is no word's, no blank and
// no colon: its LF, or a NUL.
uint8_t operation_roles(const char* p) {
  const auto word = [&p] {
    const char* start = p;
    while (kOperationChar[static_cast<unsigned char>(*p)]) ++p;
    return std::string_view(start, static_cast<size_t>(p - start));
  };
  if (*p != ' ' && *p != '\t') {
    const std::string_view first = word();
    if (first.empty()) return 0;
    // These directives in column 1 are the operation (ORG 100H), unless a
    // colon makes them labels; another word there is a label (NAME DS 8).
    const uint8_t roles = roles_of(first);
    if ((roles & kColumnOne) && *p != ':') return roles;
    while (*p == ':') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return roles_of(word());
}

// Whether the text holds :: or ## anywhere: sixteen places a step in the
// compiler's vectors where it has them, the rest one by one.
bool holds_marks(std::string_view text) {
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const size_t pairs = text.size() < 2 ? 0 : text.size() - 1;  // a pair begins at each of these
  size_t i = 0;
#if defined(__GNUC__)
  using Bytes16 = unsigned char __attribute__((vector_size(16)));
  using Lanes16 = signed char __attribute__((vector_size(16)));
  constexpr size_t kStep = 16;
  constexpr size_t kSteps = 16;  // looked at together before the marks found are
  while (pairs - i >= kStep * kSteps) {
    Lanes16 found{};
    for (size_t k = 0; k < kSteps; ++k, i += kStep) {
      Bytes16 here, next;
      std::memcpy(&here, t + i, sizeof here);
      std::memcpy(&next, t + i + 1, sizeof next);
      found |= (here == next) & ((here == ':') | (here == '#'));
    }
    for (size_t lane = 0; lane < kStep; ++lane)
      if (found[lane]) return true;
  }
#endif
  for (; i < pairs; ++i)
    if (t[i] == t[i + 1] && (t[i] == ':' || t[i] == '#')) return true;
  return false;
}

// What the text tells from its lines, as the word in the place of the
// operation and (`marks`: where it holds them) :: and ## outside comments
// show it, up to an END: a word of the relocating family, an ORG, or
// nothing. `text` is whole lines, each ended by a byte no word, blank or
// colon is (an LF, or a NUL after the last).
uint8_t roles_of_lines(std::string_view text, bool marks) {
  uint8_t roles_seen = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char* const line_end = lf ? static_cast<const char*>(lf) : end;
    if (marks) {
      const std::string_view line(p, static_cast<size_t>(line_end - p));
      const std::string_view code = line.substr(0, line.find(';'));
      if (code.find("::") != std::string_view::npos || code.find("##") != std::string_view::npos) return kRelocating;
    }
    const uint8_t roles = operation_roles(p);
    if (roles & kRelocating) return kRelocating;
    roles_seen |= roles & kOrigin;
    if (roles & kEnd) return roles_seen | kEnd;
    p = line_end + 1;
  }
  return roles_seen;
}

}  // namespace

SourceFamily detect_family(std::string_view text, Dialect dialect) {
  // Only a text that holds :: or ## somewhere needs its lines searched for
  // them outside comments. The word in the place of the operation is read
  // alike with the comment or without it: a `;` ends it as the line's end.
  const bool marks = holds_marks(text);
  // The lines ended by an LF are read in place; a last line without one,
  // from a copy that a NUL ends.
  const size_t last_lf = text.rfind('\n');
  const size_t in_place = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  uint8_t roles = roles_of_lines(text.substr(0, in_place), marks);
  if (!(roles & (kRelocating | kEnd)) && in_place < text.size()) {
    const std::string last(text.substr(in_place));
    roles |= roles_of_lines(std::string_view(last.c_str(), last.size()), marks);
  }
  if (roles & kRelocating) return SourceFamily::Relocating;
  if (dialect == Dialect::Z80) return SourceFamily::Zilog;
  return (roles & kOrigin) ? SourceFamily::System : SourceFamily::Relocating;
}

bool family_named(std::string_view word, SourceFamily& family) {
  if (word == "system")
    family = SourceFamily::System;
  else if (word == "relocating")
    family = SourceFamily::Relocating;
  else if (word == "zilog")
    family = SourceFamily::Zilog;
  else
    return false;
  return true;
}

namespace {

class LineReading {
 public:
  LineReading(std::string_view line, SourceFamily family, std::vector<TextFault>& faults, std::string& out)
      : line_(line), family_(family), faults_(faults), out_(out) {}

  void run() {
    while (i_ < line_.size()) {
      if (quote_) {
        in_string();
      } else if (comment_) {
        in_comment();
      } else if (!in_code()) {
        out_.append(line_.substr(i_));  // the rest is comment
        break;
      }
    }
  }

 private:
  void fault(size_t at, std::string message) {
    faults_.push_back(TextFault{static_cast<int>(at) + 1, std::move(message)});
  }

  // A string's bytes are taken as written; in the Zilog family a backslash
  // escapes the character after it.
  void in_string() {
    const char c = line_[i_];
    if (c == quote_) {
      quote_ = 0;
    } else if (c == '\\' && family_ == SourceFamily::Zilog && i_ + 1 < line_.size()) {
      out_ += escaped(line_[i_ + 1]);
      i_ += 2;
      return;
    }
    out_ += c;
    ++i_;
  }

  std::string escaped(char c) {
    switch (c) {
      case 'n': return "\n";
      case 'r': return "\r";
      case 't': return "\t";
      case '0': return std::string(1, '\0');
      case 'a': return "\a";
      case 'b': return "\b";
      case 'f': return "\f";
      case 'v': return "\v";
      case 'e': return "\x1B";
      case '\\': return "\\";
      default: break;  // a quote too: the string ends at it
    }
    fault(i_, std::string("unknown escape '\\") + c + "' in a string");
    return std::string(1, c);
  }

  // A system-family comment ends at `!`; its text becomes blanks.
  void in_comment() {
    const char c = seven_bits(line_[i_++]);
    if (c == '!') {
      comment_ = false;
      out_ += '!';
    } else {
      out_ += c == '\t' ? '\t' : ' ';
    }
  }

  // One character of code; false at a comment that runs to the end.
  bool in_code() {
    const char c = seven_bits(line_[i_]);
    const auto u = static_cast<unsigned char>(c);
    if (c == ';') {
      if (family_ != SourceFamily::System) return false;
      comment_ = true;
      out_ += ' ';
      ++i_;
      return true;
    }
    if (u < 0x20 && c != '\t' && c != '\f' && c != '\v' && c != '\r' && c != '\n') {
      char text[48];
      std::snprintf(text, sizeof text, "control character %02Xh in the source", u);
      fault(i_, text);
      out_ += ' ';
      ++i_;
      return true;
    }
    if (c == '$' && family_ == SourceFamily::System && !out_.empty() && is_name_char(out_.back()) &&
        i_ + 1 < line_.size() && is_name_char(seven_bits(line_[i_ + 1]))) {
      ++i_;  // ignored inside a name or number
      return true;
    }
    if (family_ == SourceFamily::Zilog && (c == '$' || c == '%') && zilog_number(c)) return true;
    out_ += c;
    ++i_;
    if ((c == '"' || c == '\'') && !ends_af_prime(out_, out_.size() - 1)) quote_ = c;
    return true;
  }

  // Whether a value ends just before (blanks aside): a number, a name
  // that is not the operation, or a closing parenthesis.
  bool follows_value() const {
    size_t k = out_.size();
    while (k > 0 && (out_[k - 1] == ' ' || out_[k - 1] == '\t')) --k;
    if (k == 0 || out_[k - 1] == ')') return k > 0;
    size_t start = k;
    while (start > 0 && is_name_char(out_[start - 1])) --start;
    if (start == k) return false;
    const std::string word = upper(std::string_view(out_).substr(start, k - start));
    return !is_mnemonic(Dialect::Z80, word) && find_directive(word) == Directive::None;
  }

  // $1B (hexadecimal) and %1010 (binary) where a value begins: written as
  // 01BH and 1010B.
  bool zilog_number(char c) {
    if (!out_.empty() && (is_name_char(out_.back()) || out_.back() == ')')) return false;
    size_t end = i_ + 1;
    while (end < line_.size() && (c == '$' ? is_hex(line_[end]) : (line_[end] == '0' || line_[end] == '1'))) ++end;
    if (end == i_ + 1 || (end < line_.size() && is_name_char(line_[end]))) return false;
    if (c == '%' && follows_value()) return false;  // the remainder operator
    const std::string_view digits = line_.substr(i_ + 1, end - i_ - 1);
    out_ += c == '$' ? "0" + std::string(digits) + "H" : std::string(digits) + "B";
    i_ = end;
    return true;
  }

  std::string_view line_;
  SourceFamily family_;
  std::vector<TextFault>& faults_;
  std::string& out_;
  size_t i_ = 0;
  char quote_ = 0;
  bool comment_ = false;
};

constexpr std::array<uint8_t, 256> kByteKinds = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = text_byte_kind(static_cast<unsigned char>(c));
  return t;
}();

bool holds_none(std::string_view line, uint8_t kinds) {
  for (const char c : line)
    if (kByteKinds[static_cast<unsigned char>(c)] & kinds) return false;
  return true;
}

}  // namespace

std::string_view read_classic_line(std::string_view line, SourceFamily family, std::vector<TextFault>& faults,
                                   std::string& out) {
  const uint8_t otherwise = read_otherwise(family);
  if ((!line.empty() && line[0] == '*') || holds_none(line, otherwise)) return line;  // '*': a comment line
  out.clear();
  LineReading(line, family, faults, out).run();
  return out;
}

}  // namespace zlas
