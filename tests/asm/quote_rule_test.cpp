// Strings in a line, the same for every scan that must not look inside them:
// the statement separator `!`, a macro body's `;;` comment, macro
// parameters and the commas between macro arguments. A ' or " opens a
// string, the same character closes it, and the apostrophe of the register
// name AF' opens none.
#include <gtest/gtest.h>

#include <string>

#include "tests/asm/zlas_run.h"

namespace {

struct Case {
  const char* name;
  const char* source;
  testsupport::Bytes image;  // the module linked on its own at 0
};

class QuoteRule : public testing::TestWithParam<Case> {};

TEST_P(QuoteRule, SameForEveryScan) {
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  zlastest::assemble(sb, GetParam().source, &run);
  ASSERT_EQ(run.status, 0) << run.err;
  const testsupport::RunResult linked = sb.run_linker({"-o", "t.bin", "t.o"});
  ASSERT_EQ(linked.status, 0) << linked.output;
  EXPECT_EQ(sb.read("t.bin"), GetParam().image);
}

const Case kCases[] = {
    {"SeparatorInsideAString", " DB '!' ! DB \"!\"\n", {'!', '!'}},
    {"SeparatorAfterAfPrime", " .Z80\n EX AF,AF' ! DB 1\n", {0x08, 0x01}},
    {"MacroCommentAfterAString", "m MACRO\n DB ';;' ;; gone\n ENDM\n m\n", {';', ';'}},
    {"ParameterInsideAStringStays", "m MACRO x\n DB 'x', x\n ENDM\n m 5\n", {'x', 5}},
    {"AfPrimeAsAMacroArgument", " .Z80\npair MACRO r, n\n EX AF,r\n DB n\n ENDM\n pair AF', 9\n", {0x08, 0x09}},
    {"CommaInsideAStringArgument", "m MACRO x, y\n DB x, y\n ENDM\n m ',', 2\n", {',', 2}},
};

INSTANTIATE_TEST_SUITE_P(Lines, QuoteRule, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
