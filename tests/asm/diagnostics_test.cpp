// Messages: each bad input ends with its exact `file:line:column` message,
// with the include chain and the macro it came from; assembly goes on after
// an error, and no object file is left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/asm/zlas_run.h"

namespace {

// One bad or doubtful source with everything it must print. The texts are compared whole, so a
// changed word, column or order in a message fails its row.
struct Case {
  const char* name;
  // Assembled as t.asm, the name the messages carry. Columns count from 1: in " MVI A,300" the
  // blank is 1, MVI starts at 2, and the value 300 at 8.
  const char* source;
  // Notes follow their error from the innermost level outwards. Deep chains are shortened in the
  // middle: the recursion row prints 3 levels, "95 more levels" and 2 more, which makes the 100
  // allowed.
  const char* messages;
  // One error is enough for 1, even beside a warning, as in ByteOutOfRange; warnings alone leave
  // 0.
  int status;
};

class Messages : public testing::TestWithParam<Case> {};

TEST_P(Messages, ExactTextAndStatus) {
  testsupport::Sandbox sb;
  sb.write("inc.asm", " NOP\n FOO\n");
  sb.write("deep.asm", " INCLUDE inc.asm\n");
  zlastest::ZlasRun run;
  const testsupport::Bytes object = zlastest::assemble(sb, GetParam().source, &run);
  EXPECT_EQ(run.err, GetParam().messages);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, "");
  // Checked both ways: an error leaves no object, and a row with nothing but warnings must still
  // produce one.
  EXPECT_EQ(object.empty(), GetParam().status != 0) << "an object file exactly when there is no error";
}

// Some rows sit right at a limit. JR far ends at 2 and far is 2 + 128 = 130, so the distance is
// 128, one too many; JR $+129 reaches 127 and draws no message. In the phase error row the first
// pass skips DS 2 and puts later at 0000; the second finds later EQ 0 true, takes the DS and gets
// 0002. The two nested repeats of 60000 would ask for 3.6 billion lines, so the limit of 1000000
// has to end them.
const Case kCases[] = {
    {"UnknownMnemonic", " FOO A\n", "t.asm:1:2: error: unknown instruction 'FOO'\n", 1},
    {"WrongOperand", " MOV Q,A\n",
     "t.asm:1:2: error: MOV operand 1 must be a register (B, C, D, E, H, L, M or A), not 'Q'\n", 1},
    {"OperandCount", " MVI A\n", "t.asm:1:2: error: MVI takes two operands\n", 1},
    {"ByteOutOfRange", " MVI A,300\n MVI A,-256\n",
     "t.asm:1:8: error: value 300 does not fit in a byte\n"
     "t.asm:2:8: warning: value -256 does not fit in a byte: its low byte 00H is used\n",
     1},
    {"DisplacementOutOfRange", " .Z80\n LD A,(IX+200)\n",
     "t.asm:2:10: error: index displacement 200 is outside -128..127\n", 1},
    {"RelativeJumpOutOfRange", " .Z80\n JR far\n DS 128\nfar: JR $+129\n",
     "t.asm:2:5: error: relative jump out of range (128 bytes; -128..127 reach)\n", 1},
    {"UndefinedLabel", " JMP nowhere\n", "t.asm:1:6: error: undefined symbol 'nowhere'\n", 1},
    {"DoublyDefined", "x: NOP\nx: NOP\n", "t.asm:2:1: error: 'x' is already defined (at line 1)\n", 1},
    {"RegisterAsLabel", "b: NOP\n", "t.asm:1:1: error: 'b' is a reserved word and cannot be a symbol\n", 1},
    {"UnterminatedString", " DB \"abc\n", "t.asm:1:5: error: unterminated string\n", 1},
    {"BadDigit", " DB 0FFGH\n", "t.asm:1:5: error: invalid digit 'G' in a number of radix 16\n", 1},
    {"MissingValue", " DB 1+\n", "t.asm:1:7: error: value expected\n", 1},
    {"UnterminatedConditional", " IF 1\n NOP\n", "t.asm:1:2: error: IF without ENDIF before the end of the file\n", 1},
    {"EndifWithoutIf", " ENDIF\n", "t.asm:1:2: error: ENDIF without IF\n", 1},
    {"MacroWithoutEndm", "m MACRO\n NOP\n", "t.asm:1:3: error: MACRO without ENDM\n", 1},
    {"ForwardReferenceInIfThatMovesALabel", " ASEG\n IF later EQ 0\n DS 2\n ENDIF\nlater: NOP\n",
     "t.asm:5:1: error: phase error: later is 0002, was 0000 in the first pass\n", 1},
    {"Z80InstructionIn8080Mode", " LD A,B\n",
     "t.asm:1:2: error: 'LD' is a Z80 instruction; this source is in 8080 mode (.Z80 switches)\n", 1},
    {"I8080MnemonicInZ80Mode", " .Z80\n MOV A,B\n",
     "t.asm:2:2: error: 'MOV' is an 8080 mnemonic; this source is in Z80 mode (.8080 switches)\n", 1},
    {"PublicNeverDefined", " PUBLIC nothere\n", "t.asm:1:9: error: public symbol 'nothere' is never defined\n", 1},
    {"PublicOfExternalExpression", " EXTRN x\n PUBLIC y\ny EQU x+1\n",
     "t.asm:3:1: error: 'y' cannot be public: its value is neither absolute nor an address in this module's code, "
     "data or uninitialised data\n",
     1},
    {"IncludeChain", " INCLUDE deep.asm\n",
     "inc.asm:2:2: error: unknown instruction 'FOO'\n"
     "deep.asm:1:2: note: included from here\n"
     "t.asm:1:2: note: included from here\n",
     1},
    {"IncludeOfItself", " INCLUDE t.asm\n", "t.asm:1:2: error: 't.asm' includes itself\n", 1},
    {"MissingInclude", " INCLUDE none.asm\n", "t.asm:1:2: error: cannot open include file 'none.asm'\n", 1},
    {"MacroContext", "m MACRO v\n MVI A,v\n ENDM\n m 1\n m 999\n",
     "t.asm:2:8: error: value 999 does not fit in a byte\n"
     "t.asm:5:2: note: in expansion of macro 'm'\n",
     1},
    {"RunawayRecursion", "r MACRO\n r\n ENDM\n r\n",
     "t.asm:2:2: error: macros nested more than 100 deep: 'r' calls itself without end?\n"
     "t.asm:2:2: note: in expansion of macro 'r'\n"
     "t.asm:2:2: note: in expansion of macro 'r'\n"
     "t.asm:2:2: note: in expansion of macro 'r'\n"
     "note: (95 more levels)\n"
     "t.asm:2:2: note: in expansion of macro 'r'\n"
     "t.asm:4:2: note: in expansion of macro 'r'\n",
     1},
    {"RunawayRepeat", " REPT 60000\n REPT 60000\n NOP\n ENDM\n ENDM\n",
     "t.asm:3:1: error: more than 1000000 lines and repetitions to assemble: a repeat or macro that does not end?\n"
     "t.asm:2:2: note: in expansion of a repeat block\n"
     "t.asm:1:2: note: in expansion of a repeat block\n",
     1},
    {"GoesOnAfterErrors", " FOO\n BAR\n DB 1\n JMP x\n",
     "t.asm:1:2: error: unknown instruction 'FOO'\n"
     "t.asm:2:2: error: unknown instruction 'BAR'\n"
     "t.asm:4:6: error: undefined symbol 'x'\n",
     1},
    {"NameCollisionWarning", " EXTRN longname1,longname2\n DW longname1,longname2\n",
     "t.asm:1:18: warning: 'longname2' and 'longname1' are one name to the linker: both are cut to 'longname'\n", 0},
    {"ModuleNameCut", " NAME verylongname\n", "t.asm:1:7: warning: module name 'verylongname' is cut to 'verylong'\n",
     0},
    {"UserError", " .ERROR stop here\n", "t.asm:1:2: error: stop here\n", 1},
};

// The row's name is used as the test's name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Bad, Messages, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Messages, BinaryFileAsSource) {
  testsupport::Sandbox sb;
  // Given as bytes because the content holds zeros, at which a C string would end.
  sb.write("prog.asm", testsupport::Bytes{0x7F, 'E', 'L', 'F', 0, 1, 2, 0xFF, '\n', 0});
  const zlastest::ZlasRun run = zlastest::run_zlas(sb, {"prog.asm"});
  // One message stands for the whole file; its bytes are not reported line by line as bad
  // instructions.
  EXPECT_EQ(run.err, "prog.asm:1:1: error: not assembly source: the file holds binary data\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"prog.asm"});
}

TEST(Messages, AssemblyStopsAfterAHundredErrors) {
  // A fault inside a repeat is met again on every line of the expansion.
  testsupport::Sandbox sb;
  // The repeat would meet the fault 1000 times, so the limit is reached well inside it and the NOP
  // after it plays no part.
  zlastest::ZlasRun run;
  zlastest::assemble(sb, " REPT 1000\n FOO\n ENDM\n NOP\n", &run);
  std::string expected;
  // Each error brings its note along, and the notes don't count towards the limit: 100 errors make
  // 200 lines.
  for (int i = 0; i < 100; ++i)
    expected += "t.asm:2:2: error: unknown instruction 'FOO'\nt.asm:1:2: note: in expansion of a repeat block\n";
  // The closing line names the program and no place in the source, since it is about the run as a
  // whole.
  expected += "zlas: error: too many errors (100); assembly stopped\n";
  EXPECT_EQ(run.err, expected);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"t.asm"});
}

TEST(Messages, ErrorRemovesAnEarlierObject) {
  testsupport::Sandbox sb;
  // An object of an earlier run. If it stayed after the failure, a later link could take it for
  // the result of this source.
  sb.write("t.o", "old");
  zlastest::ZlasRun run;
  zlastest::assemble(sb, " FOO\n", &run);
  EXPECT_EQ(run.status, 1);
  // Only the source is left, so the old object is gone and no new one has taken its place.
  EXPECT_EQ(sb.files(), std::vector<std::string>{"t.asm"});
}

}  // namespace
