// The emulated machine itself, driven by small programs that z80asm
// assembles: the console system calls, how a run ends, and its bounds.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/altair_machine.h"
#include "tests/support/external_tools.h"

namespace testsupport {
namespace {

// Runs small assembled programs on an emulated machine and checks the console output, the way the
// run ended and, for some, the final program counter. run() places a body at 100h, assembles it in
// the fixture's sandbox and hands the image with a MachineSetup to run_com; the tests then read
// the MachineRun it returns. The console calls are table-driven: one parameterized test runs every
// ConsoleCase and compares the console text exactly. The other tests cover the handler bytes, the
// state a program starts in, and runs that end without a warm boot.
class AltairMachine : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so a missing tool shows as a failed
  // test, not a skipped one.
  void SetUp() override {
    ASSERT_TRUE(installed(kAltairz80, "simh"));
    ASSERT_TRUE(installed(kZ80asm, "z80asm"));
  }

  // Assembles `body` as a com program (org 100h) and runs it.
  MachineRun run(const std::string& body, MachineSetup setup = {}) {
    Bytes image = z80asm_assemble(sb_, "        org 100h\n" + body);
    // ASSERT needs a function that returns void, so this only records the failure; run_com is
    // still called with the empty image.
    EXPECT_FALSE(image.empty());
    return run_com(image, setup);
  }

  Sandbox sb_;
};

TEST_F(AltairMachine, HandlerBytesAreTheAssembledHandlerSource) {
  std::ifstream in(std::string(SOURCE_DIR) + "/tests/support/console_handler.asm");
  ASSERT_TRUE(in);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The handler exists twice, as assembly source and as the bytes console_handler() returns;
  // changing one without the other fails here.
  EXPECT_EQ(z80asm_assemble(sb_, source), console_handler());
}

struct ConsoleCase {
  std::string name;
  std::string body;   // the program after its org
  std::string input;  // typed at the console
  std::string console;
};

void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class ConsoleCalls : public AltairMachine, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleCalls, PrintWhatTheProgramAsked) {
  const ConsoleCase& c = GetParam();
  MachineSetup setup;
  setup.input = c.input;
  // zlrun ends at a function it does not serve (its own test shows it).
  setup.also_on_zlrun = c.name != "UnknownCallReturnsZero";
  MachineRun r = run(c.body, setup);
  EXPECT_TRUE(r.warm_boot()) << r.log;
  EXPECT_EQ(r.console, c.console) << r.log;
}

// A line buffer, and a routine that prints its count as a digit and then its
// text: `show` prints "<count>:<text>|".
const std::string kShowBuffer = R"(
show:   ld hl,buf+1
        ld a,(hl)
        ld b,a
        add a,'0'
        ld e,a
        call out
        ld e,':'
        call out
        inc b
        dec b
        jr z,shown
next:   inc hl
        ld e,(hl)
        call out
        djnz next
shown:  ld e,'|'
out:    push hl
        push bc
        ld c,2
        call 5
        pop bc
        pop hl
        ret
buf:    db 5
        ds 8,'#'
)";

// Needs the labels buf and show, so a body that uses it must also append kShowBuffer, after a ret
// that keeps the program from running into the routine.
const std::string kReadLine = "        ld de,buf\n        ld c,10\n        call 5\n        call show\n";

// UnknownCallReturnsZero loads A with 55h first: left untouched, it would print 55h + 30h = 85h,
// not '0'. In the overlong line, buf allows 5 characters, so of eight letters only abcde are
// echoed and counted. Case names become part of the test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Handler, ConsoleCalls,
    ::testing::Values(
        ConsoleCase{"StringUpToDollar",
                    "        ld de,msg\n        ld c,9\n        call 5\n        ret\n"
                    "msg:    db 'Hello, world',13,10,'$','not this'\n",
                    "", "Hello, world\r\n"},
        ConsoleCase{"CharactersOfEveryValuePassUnchanged",
                    "        ld b,0\nloop:   ld e,b\n        push bc\n        ld c,2\n        call 5\n"
                    "        pop bc\n        inc b\n        jr nz,loop\n        ret\n",
                    "",
                    [] {
                      // Built in a loop because the first byte is 0, where a string made from a
                      // plain literal would end. The program's B likewise runs from 0 until it
                      // wraps after 255.
                      std::string all;
                      for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
                      return all;
                    }()},
        ConsoleCase{"SystemCallZeroIsAWarmBoot",
                    "        ld e,'a'\n        ld c,2\n        call 5\n        ld c,0\n        call 5\n"
                    "        ld e,'b'\n        ld c,2\n        call 5\n        ret\n",
                    "", "a"},
        ConsoleCase{"CharacterInputEchoesAndReturnsInA",
                    "        ld c,1\n        call 5\n        inc a\n        ld e,a\n        ld c,2\n"
                    "        call 5\n        ret\n",
                    "x", "xy"},
        ConsoleCase{"CharacterInputPastTheEndIsCtrlZ",
                    "        ld c,1\n        call 5\n        ld c,1\n        call 5\n        ret\n", "q", "q\x1a"},
        ConsoleCase{"LineInputStopsAtEnter", kReadLine + "        ret\n" + kShowBuffer, "abc\rzz", "abc\r3:abc|"},
        ConsoleCase{"LineInputStopsAtTheEndOfInput", kReadLine + "        ret\n" + kShowBuffer, "ab", "ab\r2:ab|"},
        ConsoleCase{"LineInputKeepsNoMoreThanTheBufferHolds", kReadLine + "        ret\n" + kShowBuffer, "abcdefgh\r",
                    "abcde\r5:abcde|"},
        ConsoleCase{"EmptyLine", kReadLine + "        ret\n" + kShowBuffer, "\r", "\r0:|"},
        ConsoleCase{"TwoLinesInTurn", kReadLine + kReadLine + "        ret\n" + kShowBuffer, "one\rtwo\r",
                    "one\r3:one|two\r3:two|"},
        ConsoleCase{"StatusTellsWhetherACharacterWaits",
                    "        ld c,11\n        call 5\n        and 1\n        add a,'0'\n        ld e,a\n"
                    "        ld c,2\n        call 5\n        ld c,1\n        call 5\n        ld c,11\n"
                    "        call 5\n        ld e,a\n        ld c,2\n        call 5\n        ret\n",
                    "k", std::string("1k") + '\xff'},
        ConsoleCase{"UnknownCallReturnsZero",
                    "        ld a,55h\n        ld c,99\n        call 5\n        add a,'0'\n        ld e,a\n"
                    "        ld c,2\n        call 5\n        ret\n",
                    "", "0"}),
    [](const auto& info) { return info.param.name; });

// The program wants SP at FDFEh, FE00h in the word at 6 and a zero word on the stack. It pops that
// word to test it and pushes it back, so that the last ret still goes to address 0.
TEST_F(AltairMachine, ProgramStartsBelowTheHandlerWithAReturnToZero) {
  // Prints "ok" when SP, the word at 6 and the return address are as promised.
  MachineRun r = run(R"(
        ld hl,0
        add hl,sp
        ld a,h
        cp 0FDh
        jr nz,bad
        ld a,l
        cp 0FEh
        jr nz,bad
        ld hl,(6)
        ld a,h
        cp 0FEh
        jr nz,bad
        ld a,l
        or a
        jr nz,bad
        pop hl
        ld a,h
        or l
        jr nz,bad
        push hl
        ld de,ok
        ld c,9
        call 5
bad:    ret
ok:     db 'ok$'
)");
  EXPECT_TRUE(r.warm_boot()) << r.log;
  EXPECT_EQ(r.console, "ok");
}

TEST_F(AltairMachine, HaltInsideTheProgramIsNoWarmBoot) {
  MachineRun r = run("        ld e,'h'\n        ld c,2\n        call 5\n        halt\n");
  EXPECT_FALSE(r.warm_boot());
  EXPECT_EQ(r.stop, "HALT instruction");
  // The two loads take 2 bytes each and the call 3, so from 100h the halt sits at 107h; pc is the
  // address of the halt itself.
  EXPECT_EQ(r.pc, 0x107);
  EXPECT_EQ(r.console, "h");
}

TEST_F(AltairMachine, EndlessLoopStopsAtTheStepLimit) {
  MachineSetup setup;
  setup.step_limit = 100000;
  MachineRun r = run("        ld e,'.'\n        ld c,2\n        call 5\nloop:   jr loop\n", setup);
  EXPECT_FALSE(r.warm_boot());
  EXPECT_EQ(r.stop, "Step expired");
  EXPECT_EQ(r.pc, 0x107);
  EXPECT_EQ(r.console, ".");
}

TEST_F(AltairMachine, EndlessLoopStopsAtTheTimeLimit) {
  MachineSetup setup;
  // Raised so that the time limit is reached before the step limit.
  setup.step_limit = kMaxSteps;  // some seconds of simulation
  setup.time_limit = std::chrono::milliseconds(300);
  MachineRun r = run("loop:   jr loop\n", setup);
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.warm_boot());
}

// Under the 8080 a Z80-only instruction stops the run where it stands; the
// Z80 runs the same program to its end.
TEST_F(AltairMachine, The8080StopsAtAZ80Instruction) {
  const std::string body = "        ld b,1\nloop:   djnz loop\n        ret\n";
  MachineSetup setup;
  setup.cpu = Cpu::I8080;
  MachineRun on_8080 = run(body, setup);
  EXPECT_EQ(on_8080.stop, "Invalid Opcode");
  // ld b,1 fills 100h and 101h, so the djnz that the 8080 rejects is at 102h.
  EXPECT_EQ(on_8080.pc, 0x102);
  setup.cpu = Cpu::Z80;
  MachineRun on_z80 = run(body, setup);
  EXPECT_TRUE(on_z80.warm_boot()) << on_z80.log;
}

}  // namespace
}  // namespace testsupport
