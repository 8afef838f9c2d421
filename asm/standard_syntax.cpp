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

bool read_statement(Statement& s, int radix, std::vector<LexError>& errors) {
  if (!s.text.empty() && s.text[0] == '*' && s.column0 == 1) {  // a comment line
    s.tokens.assign(1, Token{});
    return false;
  }
  tokenize(s.text, s.column0, radix, errors, s.tokens);
  if (radix != 10 && names_radix(s.tokens)) {
    // The radix is written in decimal, whatever the radix in force.
    errors.clear();
    tokenize(s.text, s.column0, 10, errors, s.tokens);
  }
  return true;
}

bool names_symbol(Directive d) { return d == Directive::Equ || d == Directive::Set || d == Directive::Macro; }

// The directives whose operand is a file or a text, which may well spell a
// directive or an instruction (MACLIB MACRO, TITLE MOV routines).
bool takes_text(Directive d) {
  return d == Directive::Maclib || d == Directive::Include || d == Directive::Title || d == Directive::Subttl ||
         d == Directive::Printx || d == Directive::UserError || d == Directive::Name;
}

// The directives whose operands are names, which may well be those of
// macros (PUBLIC PUTC).
bool declares_names(Directive d) { return d == Directive::Public || d == Directive::Weak || d == Directive::Extrn; }

bool names_operation(const Token& t, const Vocabulary& vocabulary) {
  if (t.kind != TokenKind::Name) return false;
  const std::string word = upper(t.text);
  return vocabulary.directive(word) != Directive::None || vocabulary.is_mnemonic(word) || vocabulary.is_macro(word);
}

// In Z80 mnemonics, SET followed by operands with a comma is the bit
// instruction SET b,r, label or not.
bool set_is_instruction(const Statement& s, const Vocabulary& vocabulary, size_t operands) {
  return vocabulary.is_mnemonic("SET") && s.rest_text(operands).find(',') != std::string_view::npos;
}

}  // namespace

// A name that begins a line, or a statement after `!`, with no colon: a
// label when it names no operation, and also when it spells a directive
// but an operation follows it (BYTE MVI B,8; PAGE DB 2; IFF DW 0). After
// `!` only the first form counts when nothing follows it.
bool label_without_colon(const Statement& s, const Vocabulary& vocabulary) {
  const std::vector<Token>& t = s.tokens;
  if (t[0].kind != TokenKind::Name) return false;
  const std::string word = upper(t[0].text);
  const Directive d = vocabulary.directive(word);
  if (t[0].column != 1 && !names_operation(t[1], vocabulary)) return false;
  if (d == Directive::None && !vocabulary.is_mnemonic(word) && !vocabulary.is_macro(word)) return true;
  return t[0].column == 1 && d != Directive::None && !vocabulary.is_mnemonic(word) && !vocabulary.is_macro(word) &&
         !takes_text(d) && !declares_names(d) && names_operation(t[1], vocabulary);
}

namespace {

void parse_statement(Statement& s, const Vocabulary& vocabulary) {
  const std::vector<Token>& t = s.tokens;
  if (t[0].kind == TokenKind::End) return;

  // name EQU value, name SET value, name = value, name MACRO params
  if (t[0].kind == TokenKind::Name && t[1].kind != TokenKind::End &&
      !takes_text(vocabulary.directive(upper(t[0].text)))) {
    const std::string second = t[1].kind == TokenKind::Name ? upper(t[1].text) : std::string(t[1].text);
    Directive d = second == "=" ? Directive::Set : vocabulary.directive(second);
    if (d == Directive::Set && second == "SET" && set_is_instruction(s, vocabulary, 2)) d = Directive::None;
    if (names_symbol(d)) {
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
    if (label_without_colon(s, vocabulary)) {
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
  s.mnemonic = upper(t[pos].text);
  const Directive d = vocabulary.directive(s.mnemonic);
  // label: EQU value
  if (s.has_label() && names_symbol(d) && !(d == Directive::Set && set_is_instruction(s, vocabulary, pos + 1))) {
    s.label_names_directive = true;
    s.operation = Operation::Directive;
    s.directive = d;
    return;
  }
  // A macro of the source's own is called even where its name is also a
  // directive of ours (WORD, BYTE...); the words that shape blocks and
  // conditionals keep their meaning. SET without a name before it is the
  // Z80 instruction.
  const bool macro = vocabulary.is_macro(s.mnemonic);
  if (macro && !shapes_blocks(d)) {
    s.operation = Operation::MacroCall;
  } else if (d != Directive::None && !(d == Directive::Set && vocabulary.is_mnemonic(s.mnemonic))) {
    s.operation = Operation::Directive;
    s.directive = d;
  } else {
    s.operation = macro ? Operation::MacroCall : Operation::Instruction;
  }
}

}  // namespace

const Syntax& standard_syntax() {
  static const Syntax kSyntax{find_directive, read_statement, parse_statement};
  return kSyntax;
}

}  // namespace zlas
