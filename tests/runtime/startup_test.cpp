// The start-up module on both processors: where it puts the stack, that it
// clears exactly the uninitialised data, calls MAIN and ends in the warm boot.
#include <gtest/gtest.h>

#include "tests/runtime/runtime_program.h"

namespace runtime_test {
namespace {

// MAIN prints its stack pointer: two below the stack's top, where the start-up
// module's call left the return address.
const std::string kPrintStack =
    "        EXTRN   PUTH\n"
    "        CSEG\n"
    "MAIN:   LXI     H,0\n"
    "        DAD     SP\n"
    "        CALL    PUTH\n"
    "        RET\n"
    "        END\n";

struct StackCase {
  std::string name;
  std::vector<std::string> link_options;
  std::string definitions;  // before the code
  std::string console;
};

const StackCase kStacks[] = {
    {"BelowTheSystemTop", {}, "", "FDFE"},
    {"AtStktopOfTheLink", {"-s", "8000"}, "", "7FFE"},
    {"AtStktopOfAModule", {}, "        PUBLIC  STKTOP\nSTKTOP  EQU     9000H\n", "8FFE"},
};

struct StartupCase {
  StackCase stack;
  Cpu cpu;
};
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.stack.name; }

class StartupStack : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupStack, IsSetBeforeMainAndTheProgramEndsInTheWarmBoot) {
  const StartupCase& c = GetParam();
  Program p;
  p.cpu = c.cpu;
  p.with_show = false;
  p.link_options = c.stack.link_options;
  p.source = "        NAME    PROG\n        PUBLIC  MAIN\n" + c.stack.definitions + kPrintStack;
  MachineRun r = build_and_run(p);
  EXPECT_TRUE(r.warm_boot()) << r.stop << "\n" << r.log;
  EXPECT_EQ(r.console, c.stack.console);
}

std::vector<StartupCase> on_both_cpus() {
  std::vector<StartupCase> cases;
  for (const StackCase& s : kStacks)
    for (Cpu cpu : {Cpu::I8080, Cpu::Z80}) cases.push_back({s, cpu});
  return cases;
}
INSTANTIATE_TEST_SUITE_P(Runtime, StartupStack, ::testing::ValuesIn(on_both_cpus()), [](const auto& info) {
  return info.param.stack.name + (info.param.cpu == Cpu::I8080 ? "_8080" : "_Z80");
});

// The uninitialised data (64 bytes of the module's own and a sized external
// of 16) is linked over 80 bytes of 0FFh, followed by a byte 'A': MAIN
// prints 0 for each byte that is zero and 1 for each that is not, so the
// start-up module must clear exactly _Uorg_ up to _Uend_.
const std::string kClearedData =
    "        NAME    PROG\n"
    "        PUBLIC  MAIN\n"
    "        EXTRN   PUTC, PUTNL, LINEBUF(16)\n"
    "        CSEG\n"
    "MAIN:   LXI     H,FILLED\n"
    "        MVI     B,81\n"
    "NEXT:   MOV     A,M\n"
    "        ORA     A\n"
    "        MVI     A,'0'\n"
    "        JZ      SHOW\n"
    "        MVI     A,'1'\n"
    "SHOW:   CALL    PUTC\n"
    "        INX     H\n"
    "        DCR     B\n"
    "        JNZ     NEXT\n"
    "        CALL    PUTNL\n"
    "        RET\n"
    "        DSEG\n"
    "FILLED: REPT    80\n"
    "        DB      0FFH\n"
    "        ENDM\n"
    "        DB      'A'\n"
    "        USEG\n"
    "OWN:    DS      64\n"
    "        END\n";

class StartupClears : public ::testing::TestWithParam<Cpu> {};

TEST_P(StartupClears, TheUninitialisedDataAndNothingElse) {
  Program p;
  p.cpu = GetParam();
  p.with_show = false;
  p.link_options = {"-d", "2000", "-u", "2000"};
  p.source = kClearedData;
  Built built;
  MachineRun r = build_and_run(p, &built);
  EXPECT_TRUE(r.warm_boot()) << r.stop << "\n" << r.log;
  EXPECT_EQ(built.symbols["_Uorg_"], 0x2000);
  EXPECT_EQ(built.symbols["_Uend_"], 0x2050);
  EXPECT_EQ(built.symbols["LINEBUF"], 0x2040);
  EXPECT_EQ(r.console, std::string(80, '0') + "1\r\n");
}

INSTANTIATE_TEST_SUITE_P(Runtime, StartupClears, ::testing::Values(Cpu::I8080, Cpu::Z80),
                         [](const auto& info) { return info.param == Cpu::I8080 ? "On8080" : "OnZ80"; });

}  // namespace
}  // namespace runtime_test
