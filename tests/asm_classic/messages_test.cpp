// What the assembler says about classic directives it cannot honour, or that
// are messages themselves: each source, the exit status and a line of what
// it must say. Nothing it cannot honour passes in silence.
#include <gtest/gtest.h>

#include <string>

#include "tests/asm/zlas_run.h"

namespace {

// The message is compared as a whole line, position included, so a row must give the complete text
// as it is printed.
struct Said {
  const char* name;
  const char* source;
  int status;
  const char* message;  // a line of standard error
};

void PrintTo(const Said& c, std::ostream* os) { *os << c.name; }

class Messages : public testing::TestWithParam<Said> {};

// Warnings and errors share this test; the expected status tells them apart.
TEST_P(Messages, SayWhatCannotBeHonoured) {
  const Said& c = GetParam();
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  const testsupport::Bytes object = zlastest::assemble(sb, c.source, &run);
  EXPECT_EQ(run.status, c.status) << run.err;
  // Ties the object module to the status: a source that only draws a warning must still give one,
  // and a source with an error must leave none.
  EXPECT_EQ(object.empty(), c.status != 0);
  // The added newlines make the search match complete lines. The one before run.err lets the first
  // line match too; a longer line that merely contains the message does not count.
  EXPECT_NE(("\n" + run.err).find("\n" + std::string(c.message) + "\n"), std::string::npos) << run.err;
}

const Said kSaid[] = {
    {"RequestIsReported", "\t.REQUEST MATHLIB\n\tNOP\n", 0,
     "t.asm:1:2: warning: .REQUEST is not recorded in the object module: name the libraries to the linker"},
    {"CrossReferenceIsNotMade", "\t.CREF\n\tNOP\n", 0,
     "t.asm:1:2: warning: no cross-reference listing is made: .CREF is ignored"},
    {"ControlLineOfTheSystemAssemblers", "$-SYMBOL\n\tNOP\n", 0,
     "t.asm:1:1: warning: control line $-SYMBOL is not honoured"},
    {"PrintxShowsItsText", "\t.PRINTX *assembling the table*\n", 0, "assembling the table"},
    {"UserErrorIsAnError", "\tIF 1\n\t.ERROR table too large\n\tENDIF\n", 1, "t.asm:2:2: error: table too large"},
    {"AbsoluteAndRelocatableCode", "\tNOP\n\tASEG\n\tORG 100H\n\tNOP\n", 1,
     "t.asm: error: this module has both absolute code (ASEG) and relocatable code (CSEG), but an object module "
     "holds one code segment: put them in separate modules"},
    {"OrgInsidePhase", "\t.PHASE 100H\n\tORG 200H\n", 1,
     "t.asm:2:6: error: ORG inside .PHASE: end the phase with .DEPHASE first"},
    {"DephaseWithoutPhase", "\t.DEPHASE\n", 1, "t.asm:1:2: error: .DEPHASE without .PHASE"},
    {"UnclosedCommentBlock", "\tNOP\n\t.COMMENT !\nno end\n", 1,
     "t.asm:2:1: error: .COMMENT block without its closing '!'"},
    {"OrgBackOverBytes", "\tASEG\n\tORG 100H\n\tDB 1,2\n\tORG 100H\n\tDB 3\n", 1,
     "t.asm:5:2: error: bytes placed behind bytes already written (ORG moved back)"},
};

INSTANTIATE_TEST_SUITE_P(Classic, Messages, testing::ValuesIn(kSaid),
                         [](const testing::TestParamInfo<Said>& info) { return std::string(info.param.name); });

}  // namespace
