// A program of real work in 8080 mnemonics, with a macro, a library and
// console input, run under the 8080: it reads how many Fibonacci numbers to
// print and prints them.
#include <gtest/gtest.h>

#include "tests/asm_proof/program_builder.h"
#include "tests/support/altair_machine.h"
#include "tests/support/external_tools.h"

namespace asm_proof {
namespace {

struct AnswerCase {
  std::string label;
  std::string typed;
  std::string numbers;  // the line the program prints after the answer
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.label; }

class FibonacciOn8080 : public ::testing::TestWithParam<AnswerCase> {};

const ProgramSources kFib = {"fib",
                             {"tests/asm_proof/programs/fib.asm"},
                             "decio.lib",
                             {"tests/asm_proof/programs/getdec.asm", "tests/asm_proof/programs/putdec.asm",
                              "tests/asm_proof/programs/putc.asm"}};

TEST_P(FibonacciOn8080, PrintsAsManyAsAsked) {
  ASSERT_TRUE(testsupport::installed(testsupport::kAltairz80, "simh"));
  Sandbox sb;
  BuiltProgram fib = build_program(sb, kFib);
  ASSERT_FALSE(fib.image.empty());
  testsupport::MachineSetup setup;
  setup.cpu = testsupport::Cpu::I8080;
  setup.input = GetParam().typed;
  testsupport::MachineRun r = testsupport::run_com(fib.image, setup);
  EXPECT_TRUE(r.warm_boot()) << r.log;
  // The answer is echoed up to Enter (CR), then the program's CR LF.
  std::string answer = GetParam().typed.substr(0, GetParam().typed.find('\r'));
  EXPECT_EQ(r.console, "How many? " + answer + "\r\r\n" + GetParam().numbers + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FibonacciOn8080,
    ::testing::Values(AnswerCase{"Ten", "10\r", "0 1 1 2 3 5 8 13 21 34 "}, AnswerCase{"One", "1\r", "0 "},
                      AnswerCase{"None", "0\r", ""}, AnswerCase{"NothingTyped", "", ""},
                      AnswerCase{"DigitsEndAtTheFirstOtherCharacter", "3x5\r", "0 1 1 "},
                      AnswerCase{"AllBelow65536", "25\r",
                                 "0 1 1 2 3 5 8 13 21 34 55 89 144 233 377 610 987 1597 2584 4181 6765 "
                                 "10946 17711 28657 46368 "},
                      AnswerCase{"MoreThanFitIsCut", "300\r",
                                 "0 1 1 2 3 5 8 13 21 34 55 89 144 233 377 610 987 1597 2584 4181 6765 "
                                 "10946 17711 28657 46368 "}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace asm_proof
