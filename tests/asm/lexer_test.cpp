// The standard syntax's lexer: for each statement text, every token it
// makes (kind, text, column, the space before it, a number's value, a
// name's operator word) and every lexical fault, as written here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asm/lexer.h"

namespace {

using zlas::TokenKind;
using zlas::Word;

// Runs the lexer over one statement at a time and compares its whole output, tokens and faults,
// with a table. Each row of kCases supplies the text, the column it starts at and the default
// radix; tokenize fills two vectors, which the test body walks in step with the expected ones. A
// faulty number or string still yields a token, so a row with faults lists its tokens in full as
// well. A separate test checks the hashes, which the table does not cover.
struct Expected {
  TokenKind kind;
  std::string_view text;
  int column;
  // Also true for a token at the very start of the text, with nothing before it; the End token has
  // false even after blanks.
  bool space_before;
  // Stays 0 for a number that was refused: 65536 is still a Number token, with its text but no
  // value.
  uint32_t value = 0;
  // Set only when the whole name is an operator, in upper or lower case: MOD and shl have a word,
  // modx has none.
  Word word = Word::None;
};

struct Fault {
  // Counted as token columns are, from the row's column0.
  int column;
  std::string_view message;
};

struct Case {
  const char* name;
  std::string_view text;
  // Column of the text's first character. With 12, the eight characters of " ld a,b " put ld at 13
  // and End at 20; a tab counts as one column.
  int column0;
  // Radix for numbers without a suffix or prefix. At 16 the letters B and D are digits, so 1D is
  // 1DH and not decimal 1.
  int radix;
  std::vector<Expected> tokens;  // the End token last
  std::vector<Fault> faults;
};

constexpr TokenKind N = TokenKind::Name;
constexpr TokenKind U = TokenKind::Number;
constexpr TokenKind S = TokenKind::String;
constexpr TokenKind P = TokenKind::Punct;
constexpr TokenKind E = TokenKind::End;

class Lexer : public testing::TestWithParam<Case> {};

TEST_P(Lexer, MakesTheTokensAndFaults) {
  const Case& c = GetParam();
  std::vector<zlas::LexError> faults;
  std::vector<zlas::Token> tokens(7);  // filled again: what was there goes
  zlas::tokenize(c.text, c.column0, c.radix, faults, tokens);
  // Stops the test on a mismatch, since the loop indexes both lists by the same counter and would
  // run past the end of a shorter expected list.
  ASSERT_EQ(tokens.size(), c.tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    const zlas::Token& t = tokens[i];
    const Expected& x = c.tokens[i];
    // Adds the token's index to each failure reported in this pass of the loop.
    SCOPED_TRACE("token " + std::to_string(i));
    EXPECT_EQ(t.kind, x.kind);
    EXPECT_EQ(t.text, x.text);
    EXPECT_EQ(t.column, x.column);
    EXPECT_EQ(t.space_before, x.space_before);
    EXPECT_EQ(t.value, x.value);
    EXPECT_EQ(t.word, x.word);
  }
  // Faults are compared in the order they were reported, and the equal count again guards the
  // indexing below.
  ASSERT_EQ(faults.size(), c.faults.size());
  for (size_t i = 0; i < faults.size(); ++i) {
    EXPECT_EQ(faults[i].column, c.faults[i].column);
    EXPECT_EQ(faults[i].message, c.faults[i].message);
  }
}

// In NumberFaults the final B of 12AB selects radix 2, so the first bad digit is the 2 and not the
// A; 0x with no digits after it is read in radix 10, where x is the bad digit. End stands after
// the whole text, comment included: 23 characters from column 1 put it at 24. The byte C4 and the
// letter b are written as two literals because b is a hex digit and would be taken into the
// escape.
const Case kCases[] = {
    {"Empty", "", 1, 10, {{E, "", 1, false}}, {}},
    {"BlanksOnly", " \t\f\v\r ", 3, 10, {{E, "", 9, false}}, {}},
    {"LabelEquExpression",
     "x1_0:\tequ\tu1+0",
     1,
     10,
     {{N, "x1_0", 1, true},
      {P, ":", 5, false},
      {N, "equ", 7, true},
      {N, "u1", 11, true},
      {P, "+", 13, false},
      {U, "0", 14, false, 0},
      {E, "", 15, false}},
     {}},
    {"ColumnsFromAnOffset",
     " ld a,b ",
     12,
     10,
     {{N, "ld", 13, true}, {N, "a", 16, true}, {P, ",", 17, false}, {N, "b", 18, false}, {E, "", 20, false}},
     {}},
    {"CommentEndsTheTokensNotTheText",
     "ld a,1 ; 'no string 0ZZ",
     1,
     10,
     {{N, "ld", 1, true}, {N, "a", 4, true}, {P, ",", 5, false}, {U, "1", 6, false, 1}, {E, "", 24, false}},
     {}},
    {"NumbersOfEverySuffix",
     "0FFH 0x1F 1010B 17O 17q 10D 0FF$FFH 65535",
     1,
     10,
     {{U, "0FFH", 1, true, 0xFF},
      {U, "0x1F", 6, true, 0x1F},
      {U, "1010B", 11, true, 10},
      {U, "17O", 17, true, 15},
      {U, "17q", 21, true, 15},
      {U, "10D", 25, true, 10},
      {U, "0FF$FFH", 29, true, 0xFFFF},
      {U, "65535", 37, true, 65535},
      {E, "", 42, false}},
     {}},
    {"NumberFaults",
     "65536 12AB 0x $",
     1,
     10,
     {{U, "65536", 1, true}, {U, "12AB", 7, true}, {U, "0x", 12, true}, {N, "$", 15, true}, {E, "", 16, false}},
     {{1, "number does not fit in 16 bits"},
      {7, "invalid digit '2' in a number of radix 2"},
      {12, "invalid digit 'x' in a number of radix 10"}}},
    {"NumbersInRadix16",
     "10 0AB 1D",
     1,
     16,
     {{U, "10", 1, true, 16}, {U, "0AB", 4, true, 0xAB}, {U, "1D", 8, true, 0x1D}, {E, "", 10, false}},
     {}},
    {"Strings",
     "'it''s',\"a\"'open",
     1,
     10,
     {{S, "'it''s'", 1, true}, {P, ",", 8, false}, {S, "\"a\"", 9, false}, {S, "'open", 12, false}, {E, "", 17, false}},
     {{12, "unterminated string"}}},
    {"SemicolonInAString", "db ';'", 1, 10, {{N, "db", 1, true}, {S, "';'", 4, true}, {E, "", 7, false}}, {}},
    {"AfPrimeIsOneName",
     "ex af,Af' ; then af' alone",
     1,
     10,
     {{N, "ex", 1, true}, {N, "af", 4, true}, {P, ",", 6, false}, {N, "Af'", 7, false}, {E, "", 27, false}},
     {}},
    {"ApostropheAfterALongerNameOpensAString",
     "daf'x'",
     1,
     10,
     {{N, "daf", 1, true}, {S, "'x'", 4, false}, {E, "", 7, false}},
     {}},
    {"PunctuationOfTwoCharacters",
     "a<=b<>c<<d>>e==f>=g::h##<",
     1,
     10,
     {{N, "a", 1, true},
      {P, "<=", 2, false},
      {N, "b", 4, false},
      {P, "<>", 5, false},
      {N, "c", 7, false},
      {P, "<<", 8, false},
      {N, "d", 10, false},
      {P, ">>", 11, false},
      {N, "e", 13, false},
      {P, "==", 14, false},
      {N, "f", 16, false},
      {P, ">=", 17, false},
      {N, "g", 19, false},
      {P, "::", 20, false},
      {N, "h", 22, false},
      {P, "##", 23, false},
      {P, "<", 25, false},
      {E, "", 26, false}},
     {}},
    {"OperatorWords",
     "x MOD 3 shl Low or nul modx HIGH(y)",
     1,
     10,
     {{N, "x", 1, true},
      {N, "MOD", 3, true, 0, Word::Mod},
      {U, "3", 7, true, 3},
      {N, "shl", 9, true, 0, Word::Shl},
      {N, "Low", 13, true, 0, Word::Low},
      {N, "or", 17, true, 0, Word::Or},
      {N, "nul", 20, true, 0, Word::Nul},
      {N, "modx", 24, true},
      {N, "HIGH", 29, true, 0, Word::High},
      {P, "(", 33, false},
      {N, "y", 34, false},
      {P, ")", 35, false},
      {E, "", 36, false}},
     {}},
    {"NameCharacters",
     "_a.b$?@1 .z80 ?x",
     1,
     10,
     {{N, "_a.b$?@1", 1, true}, {N, ".z80", 10, true}, {N, "?x", 15, true}, {E, "", 17, false}},
     {}},
    {"EightBitBytesArePunctuation",
     "a\xC4"
     "b",
     1,
     10,
     {{N, "a", 1, true}, {P, "\xC4", 2, false}, {N, "b", 3, false}, {E, "", 4, false}},
     {}},
};

// Row names end up in the test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Standard, Lexer, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A name's hash is that of its upper-case spelling (FNV-1a, 32 bits), the
// apostrophe of AF' included; the values are worked out by hand.
TEST(LexerHash, IsTakenOverTheUpperCaseSpelling) {
  std::vector<zlas::LexError> faults;
  std::vector<zlas::Token> tokens;
  zlas::tokenize("X1_0 equ af' 5", 1, 10, faults, tokens);
  // Three names, the number and End; the indexes below rely on this count.
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(tokens[0].hash, 0x4a3c0155u);
  // Written in lower case in the source, so this value and the next hold only if letters are
  // raised before hashing.
  EXPECT_EQ(tokens[1].hash, 0xb04be262u);
  EXPECT_EQ(tokens[2].hash, 0x6079a85bu);
  EXPECT_EQ(tokens[3].hash, 0u);  // a number has none
}

}  // namespace
