// Both passes place every label alike. Where the second pass would give a
// label (or an EQU) another value than the first (a conditional that reads
// the pass, or a name declared further down, or a macro argument worked out
// from a name defined further down), the assembly fails at the label's
// definition, and only the first such label is named; absolute code that
// the second pass would put below where the first began it fails at its
// statement. Sources whose passes
// differ in bytes but not in layout stay good.
#include <gtest/gtest.h>

#include <string>

#include "tests/asm/zlas_run.h"

namespace {

struct Moved {
  const char* name;
  const char* source;
  const char* messages;
};

class PhaseError : public testing::TestWithParam<Moved> {};

TEST_P(PhaseError, NamesTheFirstLabelThatMoved) {
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  const testsupport::Bytes object = zlastest::assemble(sb, GetParam().source, &run);
  EXPECT_EQ(run.err, GetParam().messages);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(object.empty()) << "no object file after an error";
}

const Moved kMoved[] = {
    {"BytesOnlyInTheSecondPass", " DW LBL\n IF2\n DB 7\n ENDIF\nLBL: DB 0\n",
     "t.asm:5:1: error: phase error: LBL is 0003, was 0002 in the first pass\n"},
    {"BytesOnlyInTheFirstPass", " IF1\n DS 4\n ENDIF\nFIRST: DB 0\nSECOND: DB 0\n",
     "t.asm:4:1: error: phase error: FIRST is 0000, was 0004 in the first pass\n"},
    {"IfdefOfAnExternalDeclaredLater", " IFDEF X\n DB 7\n ENDIF\nLBL: DB 0\n EXTRN X\n",
     "t.asm:4:1: error: phase error: LBL is 0001, was 0000 in the first pass\n"},
    {"IfndefOfACommonBlockNamedLater", " IFNDEF BLK\n DW 7\n ENDIF\nLBL: DB 0\n COMMON /BLK/\n DB 1\n",
     "t.asm:4:1: error: phase error: LBL is 0000, was 0002 in the first pass\n"},
    {"PercentArgumentOfAForwardEqu", "M MACRO N\n DS N\n ENDM\n M %SIZE\nLBL: DB 0\nSIZE EQU 4\n",
     "t.asm:5:1: error: phase error: LBL is 0004, was 0000 in the first pass\n"},
    {"EquOfTheLocationCounter", " IF2\n NOP\n ENDIF\nHERE EQU $\n",
     "t.asm:4:1: error: phase error: HERE is 0001, was 0000 in the first pass\n"},
    {"AbsoluteCodeBelowTheFirstPassesStart", " ASEG\n IF2\n ORG 50H\n DB 1\n ENDIF\n ORG 100H\n DB 2\n",
     "t.asm:4:2: error: phase error: absolute code at 0050, but the first pass began it at 0100\n"},
    {"InTheDataSegment", " DSEG\n IF2\n DB 1\n ENDIF\nV: DB 0\n",
     "t.asm:5:1: error: phase error: V is 0001, was 0000 in the first pass\n"},
};

INSTANTIATE_TEST_SUITE_P(Passes, PhaseError, testing::ValuesIn(kMoved),
                         [](const testing::TestParamInfo<Moved>& info) { return std::string(info.param.name); });

struct Alike {
  const char* name;
  const char* source;
  testsupport::Bytes image;  // the module linked on its own at 0 (an even number of bytes, as the image has)
};

class SameLayout : public testing::TestWithParam<Alike> {};

TEST_P(SameLayout, AssemblesAndLinks) {
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  zlastest::assemble(sb, GetParam().source, &run);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const testsupport::RunResult linked = sb.run_linker({"-o", "t.bin", "t.o"});
  ASSERT_EQ(linked.status, 0) << linked.output;
  EXPECT_EQ(sb.read("t.bin"), GetParam().image);
}

const Alike kAlike[] = {
    {"OtherBytesOfOneSize", " DW LBL\n IF2\n DB 7\n ELSE\n DB 8\n ENDIF\nLBL: DB 0\n", {0x03, 0x00, 0x07, 0x00}},
    {"ForwardEquInData", " DW SIZE\nLBL: DW LBL\nSIZE EQU 4\n", {0x04, 0x00, 0x02, 0x00}},
    {"PercentArgumentOfAnEarlierEqu",
     "SIZE EQU 2\nM MACRO N\n DS N,0FFH\n ENDM\n M %SIZE\nLBL: DW LBL\n",
     {0xFF, 0xFF, 0x02, 0x00}},
    {"IfdefOfALabelDefinedLater", " IFDEF LATER\n DB 7\n ENDIF\nLATER: DW LATER\n", {0x00, 0x00}},
    {"SetVariableMovesFreely", " NOP\nV SET $\n NOP\nV SET $\n DW V\n", {0x00, 0x00, 0x02, 0x00}},
};

INSTANTIATE_TEST_SUITE_P(Passes, SameLayout, testing::ValuesIn(kAlike),
                         [](const testing::TestParamInfo<Alike>& info) { return std::string(info.param.name); });

}  // namespace
