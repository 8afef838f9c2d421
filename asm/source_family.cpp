// Source families: telling them from the text, and reading a line by the
// conventions of one.
#include "asm/source_family.h"

#include <array>
#include <cctype>
#include <cstdio>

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

// What a word tells of the family, letter case aside.
uint8_t roles_of(std::string_view w) {
  if (w.empty()) return 0;
  const uint8_t period = w[0] == '.' ? kRelocating | kColumnOne : 0;
  if (w.size() < 3 || w.size() > 8) return period;
  const int k =
      kRoleIndex.find(chars::name_hash(w), [w](size_t place) { return chars::same_word(kRoleWords[place].word, w); });
  return static_cast<uint8_t>(period | (k < 0 ? 0 : kRoleWords[static_cast<size_t>(k)].roles));
}

// What the word in the place of the operation tells: the first one after
// leading blanks, or the one after a label (in column one, or ended by a
// colon).
uint8_t operation_roles(std::string_view line) {
  size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  const auto word = [&] {
    const size_t start = i;
    while (i < line.size() && is_name_char(seven_bits(line[i]))) ++i;
    return line.substr(start, i - start);
  };
  if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
    const std::string_view first = word();
    if (first.empty()) return 0;
    // These directives in column 1 are the operation (ORG 100H), unless a
    // colon makes them labels; another word there is a label (NAME DS 8).
    const uint8_t roles = roles_of(first);
    if ((roles & kColumnOne) && (i >= line.size() || line[i] != ':')) return roles;
    while (i < line.size() && line[i] == ':') ++i;
  }
  skip_blanks();
  return roles_of(word());
}

}  // namespace

SourceFamily detect_family(std::string_view text, Dialect dialect) {
  bool org = false;
  // Only a text that holds :: or ## somewhere needs its lines searched for
  // them outside comments. The word in the place of the operation is read
  // alike with the comment or without it: a `;` ends it as the line's end.
  const bool marks = text.find("::") != std::string_view::npos || text.find("##") != std::string_view::npos;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (marks) {
      const std::string_view code = line.substr(0, line.find(';'));
      if (code.find("::") != std::string_view::npos || code.find("##") != std::string_view::npos)
        return SourceFamily::Relocating;
    }
    const uint8_t roles = operation_roles(line);
    if (roles & kRelocating) return SourceFamily::Relocating;
    if (roles & kOrigin) org = true;
    if (roles & kEnd) break;
  }
  if (dialect == Dialect::Z80) return SourceFamily::Zilog;
  return org ? SourceFamily::System : SourceFamily::Relocating;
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

// Whether the family reads the line as it is written: printable 7-bit
// characters and tabs only, and none of the characters the family reads
// otherwise ($ and % numbers and \ escapes of the Zilog family, the system
// family's comments and the $ in its names).
// A table by character: bit k set when family k reads it as written.
constexpr std::array<uint8_t, 256> kAsWritten = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if ((c < 0x20 && c != '\t') || c >= 0x80) continue;
    const bool zilog = c != '$' && c != '%' && c != '\\';
    const bool system = c != '$' && c != ';';
    t[static_cast<size_t>(c)] = static_cast<uint8_t>((1u << static_cast<int>(SourceFamily::Relocating)) |
                                                     (zilog ? 1u << static_cast<int>(SourceFamily::Zilog) : 0u) |
                                                     (system ? 1u << static_cast<int>(SourceFamily::System) : 0u));
  }
  return t;
}();

bool read_as_written(std::string_view line, SourceFamily family) {
  const auto bit = static_cast<uint8_t>(1u << static_cast<int>(family));
  for (const char c : line)
    if ((kAsWritten[static_cast<unsigned char>(c)] & bit) == 0) return false;
  return true;
}

}  // namespace

void classic_line(std::string_view line, SourceFamily family, std::vector<TextFault>& faults, std::string& out) {
  if ((!line.empty() && line[0] == '*') || read_as_written(line, family)) {  // '*': a comment line
    out.assign(line);
    return;
  }
  out.clear();
  LineReading(line, family, faults, out).run();
}

std::string classic_line(std::string_view line, SourceFamily family, std::vector<TextFault>& faults) {
  std::string out;
  classic_line(line, family, faults, out);
  return out;
}

}  // namespace zlas
