// The units of the SDCC dialect on their own: tokens, numbers, operand
// shapes, the layout of areas and the pairing of initialisers.
#include <gtest/gtest.h>

#include "asm/asxxxx_areas.h"
#include "asm/asxxxx_lexer.h"
#include "asm/asxxxx_operands.h"

namespace {

using zlas::Token;
using zlas::TokenKind;

// Renders a token list as one string, a letter for the kind and then the text in brackets, so a
// whole line is checked with one comparison. End carries no text and is written as a bare E.
std::string kinds(const std::vector<Token>& t) {
  std::string out;
  for (const Token& k : t) {
    // Any kind outside the first four falls through to 'E'. Such a token still prints its text, as
    // E[...], and so can't pass for the End token.
    const char c = k.kind == TokenKind::Name     ? 'N'
                   : k.kind == TokenKind::Number ? '9'
                   : k.kind == TokenKind::String ? 'S'
                   : k.kind == TokenKind::Punct  ? 'P'
                                                 : 'E';
    out += c;
    if (k.kind != TokenKind::End) out += "[" + std::string(k.text) + "]";
  }
  return out;
}

TEST(AsxxxxLexer, TokensOfTheFormsSdccWrites) {
  struct Case {
    const char* line;
    const char* tokens;
  };
  // The rows pin where one token ends and the next begins: "00101$" is a single Name although it
  // starts with digits, "af'" keeps its quote, "::" and "<<" are one Punct each, and "-3" is a
  // Punct and a Number, so the sign is left to the expression. A string keeps its quotes, and the
  // ';' inside it starts no comment.
  const Case cases[] = {
      {"00101$:\tjr 00101$", "N[00101$]P[:]N[jr]N[00101$]E"},
      {"_main::", "N[_main]P[::]E"},
      {"\tld\ta, -3 (ix) ; comment", "N[ld]N[a]P[,]P[-]9[3]P[(]N[ix]P[)]E"},
      {"\tld a,#<(_x+1)", "N[ld]N[a]P[,]P[#]P[<]P[(]N[_x]P[+]9[1]P[)]E"},
      {"\tex af,af'", "N[ex]N[af]P[,]N[af']E"},
      {"\t.ascii \"a;b\"", "N[.ascii]S[\"a;b\"]E"},
      {"x = . << 2 >> 1", "N[x]P[=]N[.]P[<<]9[2]P[>>]9[1]E"},
      {"\t.area _DABS (ABS)", "N[.area]N[_DABS]P[(]N[ABS]P[)]E"},
  };
  for (const Case& c : cases) {
    std::vector<zlas::LexError> errors;
    EXPECT_EQ(kinds(zlas::tokenize_asxxxx(c.line, errors)), c.tokens) << c.line;
    EXPECT_TRUE(errors.empty()) << c.line;
  }
}

TEST(AsxxxxLexer, Numbers) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  // A leading zero alone doesn't mean octal: "017" is 17, while 0o17 and 0q17 are 15. 65535 is the
  // largest value taken, although the result is a uint32_t.
  const Case good[] = {{"0x04d2", 0x4D2}, {"0XFF", 255}, {"0h1F", 31}, {"0o17", 15},    {"0q17", 15},
                       {"0b1010", 10},    {"0d99", 99},  {"017", 17},  {"65535", 65535}};
  for (const Case& c : good) {
    uint32_t v = 0;
    std::string error;
    EXPECT_TRUE(zlas::parse_asxxxx_number(c.text, v, error)) << c.text << ": " << error;
    EXPECT_EQ(v, c.value) << c.text;
  }
  // Each text breaks one rule: a prefix without digits, a digit too large for binary, a value past
  // 16 bits, an unknown prefix letter, and a letter in a decimal number.
  const char* bad[] = {"0x", "0b102", "65536", "0z1", "12a"};
  for (const char* text : bad) {
    uint32_t v = 0;
    std::string error;
    EXPECT_FALSE(zlas::parse_asxxxx_number(text, v, error)) << text;
    EXPECT_FALSE(error.empty());
  }
  std::vector<zlas::LexError> errors;
  // The closing quote of a character is optional. The five tokens are .db, 'A, the comma, 'b' and
  // End, which puts the two characters at 1 and 3.
  const auto t = zlas::tokenize_asxxxx("\t.db 'A, 'b'", errors);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[1].value, 'A');
  EXPECT_EQ(t[3].value, 'b');
}

// A temporary label is one or more digits and then '$'; a letter in it, a missing digit or a
// missing '$' makes it something else.
TEST(AsxxxxLexer, TemporaryLabels) {
  EXPECT_TRUE(zlas::is_temporary_label("00101$"));
  EXPECT_TRUE(zlas::is_temporary_label("1$"));
  EXPECT_FALSE(zlas::is_temporary_label("$"));
  EXPECT_FALSE(zlas::is_temporary_label("a1$"));
  EXPECT_FALSE(zlas::is_temporary_label("00101"));
}

TEST(AsxxxxLexer, AStrayCharacterIsAnErrorAtItsColumn) {
  std::vector<zlas::LexError> errors;
  zlas::tokenize_asxxxx("\tld a,`", errors);
  ASSERT_EQ(errors.size(), 1u);
  // Columns count from 1 and a tab counts as one: tab 1, "ld" 2 and 3, space 4, 'a' 5, ',' 6, so
  // the backquote is at 7.
  EXPECT_EQ(errors[0].column, 7);
  EXPECT_EQ(errors[0].message, "unexpected character '`'");
}

// An operand's shape written as text: [paren] reg, expr, immediate.
std::string shape(const zlas::AsxOperand& o) {
  std::string s = o.op.paren ? "(" : "";
  s += o.op.reg;
  // An expression beside a register is written "+e", one alone "e": -3 (ix) becomes "(IX+e)" and
  // (_x+0) becomes "(e)".
  if (o.op.has_expr) s += o.op.reg.empty() ? "e" : "+e";
  if (o.op.paren) s += ")";
  if (o.immediate) s = "#" + s;
  return s;
}

TEST(AsxxxxOperands, Shapes) {
  struct Case {
    const char* line;  // after the mnemonic
    const char* shapes;
  };
  // Brackets mean memory only when they enclose the whole operand, so "(_x) + 1" is a plain
  // expression. After '#' they belong to the expression, and a '#' inside memory brackets doesn't
  // make the operand immediate. Register names come out in upper case.
  const Case cases[] = {
      {"a, #5", "A #e"},
      {"hl, #(_x + 1)", "HL #e"},
      {"a, (_x+0)", "A (e)"},
      {"a, (#(_buf + 1) + 0)", "A (e)"},
      {"-3 (ix), #0x05", "(IX+e) #e"},
      {"(iy), a", "(IY) A"},
      {"(hl)", "(HL)"},
      {"00101$", "e"},
      {"nz, 00101$", "NZ e"},
      {"af, af'", "AF AF'"},
      {"(c), a", "(C) A"},
      {"(_x) + 1", "e"},
  };
  for (const Case& c : cases) {
    std::vector<zlas::LexError> errors;
    // The tab and a dummy mnemonic make token 0 the "x", so parsing starts at token 1.
    const std::string line = std::string("\tx ") + c.line;
    const auto t = zlas::tokenize_asxxxx(line, errors);
    zlas::AsxOperands ops;
    zlas::ExprError error;
    ASSERT_TRUE(zlas::parse_asxxxx_operands(t, 1, line, ops, error)) << c.line << ": " << error.message;
    std::string got;
    // Shapes are joined with one space, so a missing or additional operand shows up as a different
    // string too.
    for (const auto& o : ops.operands) got += (got.empty() ? "" : " ") + shape(o);
    EXPECT_EQ(got, c.shapes) << c.line;
  }
}

TEST(AsxxxxOperands, FaultsNameTheirColumn) {
  struct Case {
    const char* line;
    int column;
    const char* message;
  };
  // When an operand breaks off, the column is the one just past the text: "\tx a," has five
  // characters and reports 6. Otherwise it is the column of the offending token, as with 'b' at 6
  // in "\tx a b".
  const Case cases[] = {
      {"\tx (ix+2), a", 5, "an index displacement goes before the brackets: d (ix)"},
      {"\tx a,", 6, "operand expected"},
      {"\tx #(1", 7, "')' expected"},
      {"\tx a b", 6, "unexpected 'b'"},
      {"\tx #\"s\"", 5, "a string is no value here"},
  };
  for (const Case& c : cases) {
    std::vector<zlas::LexError> errors;
    const auto t = zlas::tokenize_asxxxx(c.line, errors);
    zlas::AsxOperands ops;
    zlas::ExprError error;
    EXPECT_FALSE(zlas::parse_asxxxx_operands(t, 1, c.line, ops, error)) << c.line;
    EXPECT_EQ(error.column, c.column) << c.line;
    EXPECT_EQ(error.message, c.message) << c.line;
  }
}

// Names are matched with their case, and a suffix counts only after an underscore: _CODE_1 is
// code, but _CODEX and _code are Unknown.
TEST(AsxxxxAreas, Kinds) {
  using zlas::AreaKind;
  EXPECT_EQ(zlas::classify_area("_CODE", false), AreaKind::Code);
  EXPECT_EQ(zlas::classify_area("_HOME", false), AreaKind::Code);
  EXPECT_EQ(zlas::classify_area("_CODE_1", false), AreaKind::Code);
  EXPECT_EQ(zlas::classify_area("_GSINIT", false), AreaKind::GsInit);
  EXPECT_EQ(zlas::classify_area("_GSFINAL", false), AreaKind::GsFinal);
  EXPECT_EQ(zlas::classify_area("_DATA", false), AreaKind::Udata);
  EXPECT_EQ(zlas::classify_area("_BSS", false), AreaKind::Udata);
  EXPECT_EQ(zlas::classify_area("_INITIALIZED", false), AreaKind::Initialized);
  EXPECT_EQ(zlas::classify_area("_INITIALIZER", false), AreaKind::Initializer);
  EXPECT_EQ(zlas::classify_area("_DABS", true), AreaKind::Absolute);
  EXPECT_EQ(zlas::classify_area("_CODEX", false), AreaKind::Unknown);
  EXPECT_EQ(zlas::classify_area("_code", false), AreaKind::Unknown);
}

TEST(AsxxxxAreas, LayoutPutsStartUpCodeAfterTheCodeWithARet) {
  using zlas::AreaKind;
  // The areas are named out of their final order on purpose: _GSFINAL comes before _GSINIT and
  // _HOME after both data areas, so bases that merely followed the list would fail.
  std::vector<zlas::Area> areas = {
      {"_CODE", AreaKind::Code, 0x10, 0},
      {"_DATA", AreaKind::Udata, 4, 0},
      {"_INITIALIZED", AreaKind::Initialized, 6, 0},
      {"_GSFINAL", AreaKind::GsFinal, 1, 0},
      {"_HOME", AreaKind::Code, 3, 0},
      {"_GSINIT", AreaKind::GsInit, 5, 0},
      {"_INITIALIZER", AreaKind::Initializer, 6, 0},
      {"_BSS", AreaKind::Udata, 2, 0},
      {"_DABS", AreaKind::Absolute, 0x4011, 0},
  };
  const zlas::SegmentSizes s = zlas::lay_out_areas(areas);
  EXPECT_EQ(areas[0].base, 0u);
  EXPECT_EQ(areas[4].base, 0x10u);  // _HOME after _CODE
  EXPECT_EQ(areas[5].base, 0x13u);  // _GSINIT after the code areas
  EXPECT_EQ(areas[3].base, 0x18u);  // _GSFINAL after _GSINIT, wherever it was named
  // Each segment counts from its own zero: _DATA takes 0 to 3 and _BSS follows at 4, whatever the
  // code areas hold.
  EXPECT_EQ(areas[1].base, 0u);
  EXPECT_EQ(areas[7].base, 4u);
  EXPECT_EQ(areas[2].base, 0u);
  EXPECT_EQ(areas[6].base, 0u);
  EXPECT_EQ(areas[8].base, 0u);
  EXPECT_EQ(s.code, 0x1Au);  // 0x13 + 5 + 1 + the RET
  // Only the 6 bytes of _INITIALIZED count here. _INITIALIZER describes the same bytes and adds
  // nothing, and the 0x4011 of _DABS goes into no size.
  EXPECT_EQ(s.data, 6u);
  EXPECT_EQ(s.udata, 6u);
  EXPECT_TRUE(s.has_init_routine);
  EXPECT_EQ(s.init_routine, 0x13u);
}

TEST(AsxxxxAreas, NoStartUpRoutineWithoutStartUpCode) {
  // An area _GSINIT that is named but empty must not bring in the RET, so the code stays at 2
  // bytes.
  std::vector<zlas::Area> areas = {{"_CODE", zlas::AreaKind::Code, 2, 0}, {"_GSINIT", zlas::AreaKind::GsInit, 0, 0}};
  const zlas::SegmentSizes s = zlas::lay_out_areas(areas);
  EXPECT_FALSE(s.has_init_routine);
  EXPECT_EQ(s.code, 2u);
}

TEST(AsxxxxAreas, InitialisersPairWithTheirVariablesInOrder) {
  // A label's size is the distance to the next higher offset, or to the end of the area: _g has 2
  // bytes, _lg 4 and _p 8 - 6 = 2. _alias shares offset 0 with _g and needs no initialiser of its
  // own.
  const std::vector<zlas::AreaLabel> vars = {{"_g", 0, 2}, {"_alias", 0, 3}, {"_lg", 2, 4}, {"_p", 6, 6}};
  const std::vector<zlas::AreaLabel> vals = {{"__xinit__g", 0, 10}, {"__xinit__lg", 2, 11}, {"__xinit__p", 6, 12}};
  EXPECT_FALSE(zlas::check_initialisers(vars, 8, vals, 8).has_value());

  // With 9 bytes in all the last initialiser runs from 6 to 9 and holds 3, one more than _p.
  const auto longer = zlas::check_initialisers(vars, 8, vals, 9);
  ASSERT_TRUE(longer.has_value());
  // The index counts in the list of initialisers, where __xinit__p is 2; _p is 3 in its own list.
  EXPECT_EQ(longer->label, 2u);
  EXPECT_EQ(longer->message, "the initialiser '__xinit__p' holds 3 bytes, but its variable '_p' has 2 bytes");

  // The values now end at 6, just where _p begins, so _p is left without one.
  const std::vector<zlas::AreaLabel> two = {vals[0], vals[1]};
  const auto missing = zlas::check_initialisers(vars, 8, two, 6);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->message, "variable '_p' in _INITIALIZED has no initialiser in _INITIALIZER");

  const std::vector<zlas::AreaLabel> extra = {{"__xinit__q", 0, 1}};
  const auto stray = zlas::check_initialisers({}, 0, extra, 1);
  ASSERT_TRUE(stray.has_value());
  EXPECT_EQ(stray->message, "the initialiser '__xinit__q' in _INITIALIZER has no variable");

  // With no labels on either side there are no names to pair, and the sizes alone give the fault
  // away.
  const auto unlabelled = zlas::check_initialisers({}, 2, {}, 3);
  ASSERT_TRUE(unlabelled.has_value());
  EXPECT_EQ(unlabelled->message, "_INITIALIZED has 2 bytes before its first label, _INITIALIZER 3 bytes");
}

}  // namespace
