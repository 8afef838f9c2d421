// The standard syntax: its statement reader and parser.
#include <string>

#include "asm/syntax.h"

namespace zlas {

namespace {

// Whether the statement is a .RADIX, whose number is always decimal.
bool names_radix(const std::vector<Token>& t) {
  for (size_t i = 0; i < 3 && t[i].kind != TokenKind::End; ++i)
    if (t[i].kind == TokenKind::Name && equals_upper(t[i].text, ".RADIX")) return true;
  return false;
}

// The rare paths of read_statement, out of line so that the common one
// saves and restores next to nothing.
[[gnu::noinline]] bool read_comment_line(Statement& s) {
  s.tokens.assign(1, Token{});
  return false;
}

[[gnu::noinline]] void read_in_radix(Statement& s, int radix, std::vector<LexError>& errors) {
  tokenize(s.text, s.column0, radix, errors, s.tokens);
  if (names_radix(s.tokens)) {
    // The radix is written in decimal, whatever the radix in force.
    errors.clear();
    tokenize(s.text, s.column0, 10, errors, s.tokens);
  }
}

bool read_statement(Statement& s, int radix, std::vector<LexError>& errors) {
  if (!s.text.empty() && s.text[0] == '*' && s.column0 == 1) return read_comment_line(s);
  if (radix != 10)
    read_in_radix(s, radix, errors);
  else
    tokenize(s.text, s.column0, 10, errors, s.tokens);
  return true;
}

bool names_symbol(Directive d) { return d == Directive::Equ || d == Directive::Set || d == Directive::Macro; }

// Whether a word is as long as a spelling of a directive that names a
// symbol (EQU, SET, MACRO...): a word of another length need not be
// looked up to tell that it is none.
bool may_name_symbol(std::string_view word) {
  static const uint32_t kLengths =
      spelling_lengths(Directive::Equ) | spelling_lengths(Directive::Set) | spelling_lengths(Directive::Macro);
  return word.size() < 32 && (kLengths >> word.size() & 1) != 0;
}

// The directives whose operand is a file or a text, which may well spell a
// directive or an instruction (MACLIB MACRO, TITLE MOV routines).
bool takes_text(Directive d) {
  return d == Directive::Maclib || d == Directive::Include || d == Directive::Title || d == Directive::Subttl ||
         d == Directive::Printx || d == Directive::UserError || d == Directive::Name;
}

// The directives whose operands are names, which may well be those of
// macros (PUBLIC PUTC).
bool declares_names(Directive d) { return d == Directive::Public || d == Directive::Weak || d == Directive::Extrn; }

// What the first words of a statement spell, each looked up once when it
// is first asked about: the directive (by the hash the lexer took, in any
// letter case), whether it is an instruction or a macro (by its upper-case
// spelling, made in a scratch buffer as it is asked for).
class Words {
 public:
  Words(const std::vector<Token>& tokens, const Vocabulary& vocabulary) : t_(tokens), vocabulary_(vocabulary) {}

  Directive directive(size_t i) {
    Entry& e = entries_[i];
    if (!e.read) {
      e.read = true;
      // The table of this syntax, by the hash the lexer took.
      e.directive = find_directive(t_[i].text, t_[i].hash);
    }
    return e.directive;
  }
  bool is_mnemonic(size_t i) {
    Entry& e = entries_[i];
    if (e.mnemonic < 0) e.mnemonic = vocabulary_.is_mnemonic(upper_word(i)) ? 1 : 0;
    return e.mnemonic == 1;
  }
  bool is_macro(size_t i) {
    Entry& e = entries_[i];
    if (e.macro < 0) e.macro = vocabulary_.is_macro(upper_word(i)) ? 1 : 0;
    return e.macro == 1;
  }
  // The same, with the word's upper-case spelling made by the caller.
  bool is_macro(size_t i, std::string_view upper) {
    Entry& e = entries_[i];
    if (e.macro < 0) e.macro = vocabulary_.is_macro(upper) ? 1 : 0;
    return e.macro == 1;
  }
  // Whether token i is a name that spells a directive, an instruction or a macro.
  bool names_operation(size_t i) {
    return t_[i].kind == TokenKind::Name && (directive(i) != Directive::None || is_mnemonic(i) || is_macro(i));
  }

 private:
  // Token i's upper-case spelling, good until the next call.
  std::string_view upper_word(size_t i) {
    const std::string_view text = t_[i].text;
    char* out = short_;
    if (text.size() > sizeof short_) {
      long_.resize(text.size());
      out = long_.data();
    }
    for (size_t k = 0; k < text.size(); ++k) out[k] = chars::to_upper(text[k]);
    return {out, text.size()};
  }

  // Token i (a name, among the first three tokens).
  struct Entry {
    bool read = false;
    Directive directive = Directive::None;
    int8_t mnemonic = -1;  // -1: not looked up yet
    int8_t macro = -1;
  };

  const std::vector<Token>& t_;
  const Vocabulary& vocabulary_;
  Entry entries_[3];
  char short_[32];
  std::string long_;
};

// In Z80 mnemonics, SET followed by operands with a comma is the bit
// instruction SET b,r, label or not.
bool set_is_instruction(const Statement& s, const Vocabulary& vocabulary, size_t operands) {
  return vocabulary.is_mnemonic("SET") && s.rest_text(operands).find(',') != std::string_view::npos;
}

// `out` made the upper-case spelling of `word`, its storage kept.
void upper_into(std::string& out, std::string_view word) {
  out.clear();
  for (const char c : word) out.push_back(chars::to_upper(c));
}

}  // namespace

namespace {

// A name that begins a line, or a statement after `!`, with no colon: a
// label when it names no operation, and also when it spells a directive
// but an operation follows it (BYTE MVI B,8; PAGE DB 2; IFF DW 0). After
// `!` only the first form counts when nothing follows it.
bool label_without_colon(const Statement& s, Words& words) {
  const std::vector<Token>& t = s.tokens;
  if (t[0].kind != TokenKind::Name) return false;
  const Directive d = words.directive(0);
  if (t[0].column != 1 && !words.names_operation(1)) return false;
  if (d == Directive::None && !words.is_mnemonic(0) && !words.is_macro(0)) return true;
  return t[0].column == 1 && d != Directive::None && !words.is_mnemonic(0) && !words.is_macro(0) && !takes_text(d) &&
         !declares_names(d) && words.names_operation(1);
}

}  // namespace

bool label_without_colon(const Statement& s, const Vocabulary& vocabulary) {
  Words words(s.tokens, vocabulary);
  return label_without_colon(s, words);
}

namespace {

void parse_statement(Statement& s, const Vocabulary& vocabulary) {
  const std::vector<Token>& t = s.tokens;
  if (t[0].kind == TokenKind::End) return;
  Words words(t, vocabulary);

  // name EQU value, name SET value, name = value, name MACRO params
  if (t[0].kind == TokenKind::Name && (t[1].kind == TokenKind::Name || t[1].is("="))) {
    const bool second_name = t[1].kind == TokenKind::Name;
    Directive d = !second_name ? Directive::Set : may_name_symbol(t[1].text) ? words.directive(1) : Directive::None;
    if (d == Directive::Set && second_name && chars::same_word(t[1].text, "SET") &&
        set_is_instruction(s, vocabulary, 2))
      d = Directive::None;
    if (names_symbol(d) && !takes_text(words.directive(0))) {
      s.label_form = LabelForm::Plain;
      s.label = 0;
      s.label_names_directive = true;
      s.operation = Operation::Directive;
      s.directive = d;
      s.operation_token = 1;
      s.operation_column = t[1].column;
      s.operands = 2;
      return;
    }
  }
  size_t pos = 0;
  if (t[0].kind == TokenKind::Name && (t[1].is(":") || t[1].is("::"))) {
    s.label_form = t[1].is("::") ? LabelForm::Public : LabelForm::Plain;
    pos = 2;
  } else if (t[0].kind == TokenKind::Name && t[1].is("##")) {
    s.label_form = LabelForm::External;
    pos = 2;
  } else if (t[0].kind == TokenKind::Name && (t[0].column == 1 || s.column0 > 1)) {
    if (label_without_colon(s, words)) {
      s.label_form = LabelForm::Plain;
      pos = 1;
    }
  }
  s.label = 0;
  if (t[pos].kind == TokenKind::End) return;
  s.operation_token = pos;
  s.operation_column = t[pos].column;
  s.operands = pos + 1;
  if (t[pos].kind != TokenKind::Name) {
    s.operation = Operation::NotAName;
    return;
  }
  const Directive d = words.directive(pos);
  // label: EQU value
  if (s.has_label() && names_symbol(d) && !(d == Directive::Set && set_is_instruction(s, vocabulary, pos + 1))) {
    s.label_names_directive = true;
    s.operation = Operation::Directive;
    s.directive = d;
    return;
  }
  // A word that is no directive is an instruction or a macro call, named by
  // its upper-case spelling, which asks for the macro too.
  if (d == Directive::None) {
    upper_into(s.mnemonic, t[pos].text);
    s.operation = words.is_macro(pos, s.mnemonic) ? Operation::MacroCall : Operation::Instruction;
    return;
  }
  // A macro of the source's own is called even where its name is also a
  // directive of ours (WORD, BYTE...); the words that shape blocks and
  // conditionals keep their meaning. SET without a name before it is the
  // Z80 instruction.
  const bool macro = words.is_macro(pos);
  if (macro && !shapes_blocks(d)) {
    s.operation = Operation::MacroCall;
  } else if (d != Directive::None && !(d == Directive::Set && words.is_mnemonic(pos))) {
    s.operation = Operation::Directive;
    s.directive = d;
    return;
  } else {
    s.operation = macro ? Operation::MacroCall : Operation::Instruction;
  }
  // Only an instruction or a macro call is named by its upper-case
  // spelling; a directive is told by `directive` alone.
  upper_into(s.mnemonic, t[pos].text);
}

}  // namespace

const Syntax& standard_syntax() {
  static const Syntax kSyntax{find_directive, read_statement, parse_statement};
  return kSyntax;
}

}  // namespace zlas
