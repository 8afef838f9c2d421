// The source language: each case is a source and the bytes it must make,
// read from the inspector's text of the module: nothing but literal bytes in
// code, then the end item.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/asm/zlas_run.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Assembles small sources one at a time and compares the module, as the inspector prints it, with
// bytes listed beside the source. Each row of kCases reaches the test body through GetParam; the
// body assembles it in a sandbox, and only_bytes turns the inspector's text back into bytes.
// Sizes, the absence of records and the end item are checked too, so a source that left work for
// the linker would fail even with the right bytes. Rows therefore need values the assembler can
// finish alone, such as the difference of two labels.
struct Case {
  const char* name;
  // Plain statements start with a blank, because a word in column one is taken as a label or a
  // name being defined, even without a colon.
  const char* source;
  // Words are listed low byte first: DW 'AB' is 4142H and gives 'B', 'A'.
  Bytes bytes;
};

// The code bytes of a module whose items are literal bytes only, from the
// inspector's item lines ("    0018  c 0000  bytes 0a 0b", then "end"); any
// other line in the item list is a fault the test reports.
testing::AssertionResult only_bytes(const std::string& text, const Bytes& expected) {
  char header[96];
  // The size prints as four lower-case hex digits, so eight expected bytes call for 0x0008; a
  // single byte in either data segment breaks the match.
  std::snprintf(header, sizeof header, "  code_bytes 0x%04x  data_bytes 0x0000  udata_bytes 0x0000\n",
                static_cast<unsigned>(expected.size()));
  // With position 0, rfind can match only at the very start, which makes this a prefix test.
  if (text.rfind(header, 0) != 0) return testing::AssertionFailure() << "header differs:\n" << text;
  if (text.find("  symbol records: 0\n  value records: 0\n") == std::string::npos)
    return testing::AssertionFailure() << "the module has records:\n" << text;
  std::istringstream lines(text.substr(text.find("  loader items from")));
  std::string line;
  // Drops the heading, so that the loop below meets item lines only.
  std::getline(lines, line);
  Bytes bytes;
  bool ended = false;
  while (std::getline(lines, line)) {
    if (ended) return testing::AssertionFailure() << "an item after the end: " << line;
    // The line's own four offset characters are spliced into the pattern, so the end item may
    // stand at whatever offset the code's length gives it, while the rest must match exactly.
    if (line == "    " + line.substr(4, 4) + "          end") {
      ended = true;
      continue;
    }
    const size_t at = line.find("  bytes ");
    // The offset fills positions 4 to 7 and the segment letter stands at 10. A gap in code carries
    // the same letter, so the bytes marker is needed as well to turn it away.
    if (line.compare(8, 3, "  c") != 0 || at == std::string::npos)
      return testing::AssertionFailure() << "not a literal item in code: " << line;
    std::istringstream hex(line.substr(at + 8));
    unsigned b = 0;
    while (hex >> std::hex >> b) bytes.push_back(static_cast<uint8_t>(b));
  }
  if (!ended) return testing::AssertionFailure() << "no end item:\n" << text;
  // Bytes of successive items were joined above, so it does not matter here where the assembler
  // cut its runs.
  if (bytes != expected) return testing::AssertionFailure() << "other bytes:\n" << text;
  return testing::AssertionSuccess();
}

class Language : public testing::TestWithParam<Case> {};

TEST_P(Language, MakesTheseBytes) {
  testsupport::Sandbox sb;
  sb.write("defs.inc", "INCVAL EQU 42\n");
  zlastest::ZlasRun run;
  // Every case gets both definitions and defs.inc, though only the command-line and include rows
  // use them; a new row should not define those names for itself.
  const testsupport::Bytes made = zlastest::assemble(sb, GetParam().source, &run, {"-D", "FROMCLI=7", "-D", "FLAG"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(made.empty());
  EXPECT_TRUE(only_bytes(zlastest::inspect_module(sb, "t.o"), GetParam().bytes));
}

// Some rows pin down an order of evaluation. 1 SHL 3 + 1 is 9, not 16, so the shift is done before
// the sum. In "DW $-base, $+2-base" after a one-byte NOP, $ is 1 in both words: it stays at the
// start of the statement. The argument %2+3 is worked out to 5 before it is joined to 1, giving
// 51. Under .RADIX 16, 0B is eleven, not a binary zero.
const Case kCases[] = {
    {"NumberForms", " DB 10, 0AH, 0x0A, 1010B, 12O, 12Q, 10D, 'A'\n", {10, 10, 10, 10, 10, 10, 10, 'A'}},
    {"DollarInsideNumber", " DW 0FF$FFH, 1$000B\n", {0xFF, 0xFF, 8, 0}},
    {"Radix16", " .RADIX 16\n DB 10, 0B, 20Q\n", {0x10, 0x0B, 16}},
    {"TwoCharacterConstant", " DW 'AB'\n", {'B', 'A'}},
    {"Precedence", " DB 2+3*4, (2+3)*4, 7 MOD 4, 1 SHL 3 + 1, 80H SHR 4, 5 AND 3 OR 8\n", {14, 20, 3, 9, 8, 9}},
    {"UnaryAndWrap",
     " DW -1, NOT 0, 0FFFFH+2, HIGH 1234H, LOW 1234H\n",
     {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0x12, 0, 0x34, 0}},
    {"ComparisonsAreAllOnes", " DW 1 EQ 1, 1 NE 1, 2 GT 1, 1 == 2\n", {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}},
    {"CSpellings", " DB 1 << 4, 0F0H >> 4, 6 & 3, 4 | 1, 5 ^ 1, ~0FEH AND 0FFH, 7 % 4\n", {16, 15, 2, 5, 4, 1, 3}},
    {"Location", "base: NOP\n DW $-base, $+2-base\n", {0, 1, 0, 3, 0}},
    {"EquAndSet", "five EQU 5\nv SET 1\n DB five, v\nv SET v+1\n DB v\nw DEFL 9\nz = 3\n DB w, z\n", {5, 1, 2, 9, 3}},
    {"ForwardReference", " DB later\nlater EQU 3\n", {3}},
    {"LabelInColumnOneWithoutColon", "start NOP\n DW $-start\n", {0x00, 1, 0}},
    {"StatementSeparator", " MVI A,1 ! MVI B,2\n", {0x3E, 1, 0x06, 2}},
    {"CaseInsensitive", "lab: mvi a,1\n MvI A,1\n DB $-LAB\n", {0x3E, 1, 0x3E, 1, 4}},
    {"DcSetsTopBitOfLast", " DC 'AB'\n", {'A', 'B' | 0x80}},
    {"DsWithFill", " DS 3, 0E5H\n", {0xE5, 0xE5, 0xE5}},
    {"StringWithDoubledQuote", " DB 'it''s', \"a\"\"b\"\n", {'i', 't', '\'', 's', 'a', '"', 'b'}},
    {"Conditionals", " IF 0\n DB 1\n ELSE\n DB 2\n ENDIF\n IF 1\n IF 0\n DB 3\n ENDIF\n DB 4\n ENDIF\n", {2, 4}},
    {"IfdefAndCommandLine", " IFDEF FLAG\n DB FROMCLI\n ENDIF\n IFNDEF NOTSET\n DB 8\n ENDIF\n", {7, 8}},
    {"Include", " INCLUDE defs.inc\n DB INCVAL\n", {42}},
    {"MacroWithParametersAndLocal",
     "ld2 MACRO r, v\n LOCAL skip\nskip: MVI r,v\n DB $-skip\n ENDM\n ld2 A,1\n ld2 B,2\n",
     {0x3E, 1, 2, 0x06, 2, 2}},
    {"MacroAngleArgumentAndConcatenation", "m MACRO x, y\n DB x\n DB y&0\n ENDM\n m <1,2>, 3\n", {1, 2, 30}},
    {"MacroPlainArgumentsTrimmed", "m MACRO x, y, z\n DB x\n DB y+0\n DB z\n ENDM\n m  1 , , 3 \n", {1, 0, 3}},
    {"MacroPercentArgument", "m MACRO x\n DB x&1\n ENDM\n m %2+3\n", {51}},
    {"ExitmEndsExpansion", "m MACRO x\n DB 1\n IF x\n EXITM\n ENDIF\n DB 2\n ENDM\n m 1\n m 0\n", {1, 1, 2}},
    {"Repeats",
     " REPT 3\n DB 9\n ENDM\n IRP r,<1,2>\n DB r\n ENDM\n IRPC c,AB\n DB '&c'\n ENDM\n",
     {9, 9, 9, 1, 2, 'A', 'B'}},
    // A repeat block after another has none of its lines or parameters.
    {"RepeatAfterRepeat", "v EQU 7\n IRP v,<1,2>\n DB v\n ENDM\n REPT 2\n DB v\n ENDM\n", {1, 2, 7, 7}},
    {"RepeatInRepeat", " IRP v,<1,2>\n REPT 2\n DB v\n ENDM\n DB 9\n ENDM\n", {1, 1, 9, 2, 2, 9}},
    {"NestedMacroCall", "inner MACRO v\n DB v\n ENDM\nouter MACRO v\n inner v\n inner v+1\n ENDM\n outer 5\n", {5, 6}},
    {"DialectSwitch", " .Z80\n LD A,B\n .8080\n MOV A,B\n", {0x78, 0x78}},
    {"EndStopsReading", " DB 1\n END\n DB 2\n", {1}},
    {"CommentLines", "; a comment\n* a comment too\n DB 1 ; after\n", {1}},
};

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Source, Language, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
