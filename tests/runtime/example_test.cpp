// The sum-and-product example of examples/, built against the runtime as its
// comment says and run on both processors with numbers typed at the console.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/runtime/runtime_program.h"

namespace runtime_test {
namespace {

// The input ends each typed line with CR alone, while the expected console text is the whole
// session: prompts, echo and results with CR LF.
struct SessionCase {
  std::string name;
  std::string input;
  std::string console;
};
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

// The empty list shows the starting values, sum 0 and product 1. In the last case 32767 times
// -32768 is 8000h modulo 65536, printed as -32768.
const SessionCase kSessions[] = {
    {"ThreeNumbers", "3\r4\r-5\r\r", "> 3\r\n> 4\r\n> -5\r\n> \r\nsum: 2\r\nproduct: -60\r\n"},
    {"NoNumbers", "\r", "> \r\nsum: 0\r\nproduct: 1\r\n"},
    {"EndOfInputEndsTheList", "7\r6\r", "> 7\r\n> 6\r\n> \r\nsum: 13\r\nproduct: 42\r\n"},
    {"NotANumberIsSkipped", "12\rx1\r-\r2\r\r",
     "> 12\r\n> x1\r\nnot a number\r\n> -\r\nnot a number\r\n> 2\r\n> \r\nsum: 14\r\nproduct: 24\r\n"},
    {"ProductWrapsModulo65536", "256\r256\r\r", "> 256\r\n> 256\r\n> \r\nsum: 512\r\nproduct: 0\r\n"},
    {"EdgeValues", "32767\r-32768\r\r", "> 32767\r\n> -32768\r\n> \r\nsum: -1\r\nproduct: -32768\r\n"},
};

// A file that cannot be opened gives an empty string, which the test checks for before it builds
// anything.
std::string example_source() {
  std::ifstream in(std::string(SOURCE_DIR) + "/examples/sumprod/main.asm");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SumAndProduct : public ::testing::TestWithParam<std::tuple<SessionCase, Cpu>> {};

TEST_P(SumAndProduct, PrintsWhatTheSessionTyped) {
  const auto& [session, cpu] = GetParam();
  Program p;
  p.source = example_source();
  ASSERT_FALSE(p.source.empty());
  // The example is a complete program and does its own printing, so show.asm stays out of the
  // link.
  p.with_show = false;
  p.cpu = cpu;
  p.input = session.input;
  MachineRun r = build_and_run(p);
  EXPECT_TRUE(r.warm_boot()) << r.stop << "\n" << r.log;
  EXPECT_EQ(r.console, session.console);
}

// Six sessions on two processors make twelve tests.
INSTANTIATE_TEST_SUITE_P(Example, SumAndProduct,
                         ::testing::Combine(::testing::ValuesIn(kSessions), ::testing::Values(Cpu::I8080, Cpu::Z80)),
                         [](const auto& info) {
                           // The processor must be part of the name, because each session occurs
                           // twice and test names must be unique.
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) == Cpu::I8080 ? "_8080" : "_Z80");
                         });

}  // namespace
}  // namespace runtime_test
