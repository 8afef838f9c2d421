// zlrun itself: how runs end, the CP/M environment a program finds, the
// console, the options, and bad input. Programs are assembled by z80asm.
#include <gtest/gtest.h>

#include <set>

#include "tests/runner/zlrun_run.h"
#include "z80link/version.h"

namespace zlrun_test {
namespace {

// Runs the built zlrun in a sandbox and compares its exit status, standard output and standard
// error with literal text. A test writes a .com image, assembled or given as raw bytes, and starts
// zlrun on it; the parameterized suites take their program, input or arguments from a case struct
// and share one test body. The exit status tells the endings apart: 0 for a normal end, 1 for bad
// input or a failed write, 2 for the cycle limit, 3 for an unimplemented call, 4 for HALT and 5
// for an opcode the 8080 lacks. Addresses in the expected messages follow from the byte lengths of
// the instructions, so editing a program can move them.
TEST(Zlrun, VersionAndHelp) {
  Sandbox sb;
  RunResult v = zlrun(sb, {"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.output, std::string("zlrun (z80link) ") + Z80LINK_VERSION + "\n");
  RunResult h = zlrun(sb, {"--help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.output.find("usage: zlrun [options] PROGRAM[.COM] [ARGUMENT]..."), std::string::npos);
  EXPECT_NE(h.output.find("--max-cycles N"), std::string::npos);
}

// One way for a run to end. The options go before the program's name on the command line, body is
// assembled at 0100h, and the name becomes part of the test's name, so it must be unique in the
// suite and hold only letters, digits and underscores.
struct EndCase {
  std::string name;
  std::vector<std::string> options;
  std::string body;
  int status;
  std::string output;
  std::string errors;  // what standard error says, whole
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EndCase; a failure then shows the case's name.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class HowARunEnds : public ::testing::TestWithParam<EndCase> {};

// Standard output and standard error are compared whole, so a stray diagnostic fails a case even
// when its status is right. The last check holds that the run left no file beside the program.
TEST_P(HowARunEnds, WithItsStatusAndMessage) {
  const EndCase& c = GetParam();
  Sandbox sb;
  assemble_program(sb, "prog.com", c.body);
  std::vector<std::string> args = c.options;
  args.push_back("prog.com");
  RunResult r = zlrun(sb, args);
  EXPECT_EQ(r.status, c.status) << r.errors;
  EXPECT_EQ(r.output, c.output);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"prog.com"});
}

// Prints 'b' through BDOS function 2 and takes 2 + 2 + 3 = 7 bytes, so the code put after it
// starts at 0107h. The 'b' in the expected output shows that text printed before the run ended is
// not lost.
const std::string kPrintB = "        ld e,'b'\n        ld c,2\n        call 5\n";

// The word at 0001h points at BIOS entry 1, the warm boot. Entries are three bytes apart, so
// adding 9 reaches entry 4, console output, with its character in C, and adding 12 reaches entry 5
// at FF0Fh. For unserved calls the message names the address of the CALL itself: after the 7 bytes
// of kPrintB, ld c,40 takes 0107h and 0108h, which gives 0109h. In FunctionZero a second 'b' would
// appear if function 0 returned to the program.
INSTANTIATE_TEST_SUITE_P(
    Ends, HowARunEnds,
    ::testing::Values(
        EndCase{"ReturnFromTheProgram", {}, kPrintB + "        ret\n", 0, "b", ""},
        EndCase{"JumpToZero", {}, kPrintB + "        jp 0\n        ld e,'x'\n", 0, "b", ""},
        EndCase{
            "FunctionZero", {}, kPrintB + "        ld c,0\n        call 5\n" + kPrintB + "        ret\n", 0, "b", ""},
        EndCase{"BiosWarmBoot", {}, kPrintB + "        ld hl,(1)\n        jp (hl)\n", 0, "b", ""},
        EndCase{"BiosConsoleOutput",
                {},
                "        ld hl,(1)\n        ld de,9\n        add hl,de\n        ld c,'o'\n        call jphl\n"
                "        ret\njphl:   jp (hl)\n",
                0,
                "o",
                ""},
        EndCase{"Halt", {}, kPrintB + "        halt\n", 4, "b", "zlrun: HALT at 0107h\n"},
        EndCase{"UnimplementedFunction",
                {},
                kPrintB + "        ld c,40\n        call 5\n",
                3,
                "b",
                "zlrun: BDOS function 40 (write random with zero fill) is not implemented, called from 0109h\n"},
        EndCase{"ListOutputIsNotServed",
                {},
                "        ld e,'x'\n        ld c,5\n        call 5\n",
                3,
                "",
                "zlrun: BDOS function 5 (list output) is not implemented, called from 0104h\n"},
        EndCase{"FunctionPastTheKnownOnes",
                {},
                "        ld c,200\n        call 5\n",
                3,
                "",
                "zlrun: BDOS function 200 (no such function) is not implemented, called from 0102h\n"},
        EndCase{"UnservedBiosEntry",
                {},
                "        ld hl,(1)\n        ld de,12\n        add hl,de\n        call jphl\n        ret\n"
                "jphl:   jp (hl)\n",
                3,
                "",
                "zlrun: BIOS entry 5 (at FF0Fh) is not implemented, called from 0107h\n"},
        EndCase{"CycleLimit",
                {"--max-cycles", "1000"},
                kPrintB + "loop:   jr loop\n",
                2,
                "b",
                "zlrun: stopped at the limit of 1000 T-states (--max-cycles), PC 0107h\n"},
        EndCase{"Z80OnlyOpcodeUnder8080",
                {"--8080"},
                kPrintB + "        ex af,af'\n        ret\n",
                5,
                "b",
                "zlrun: opcode 08h at 0107h is not an 8080 instruction\n"},
        EndCase{"IndexPrefixUnder8080",
                {"--8080"},
                "        nop\n        ld ix,0\n        ret\n",
                5,
                "",
                "zlrun: opcode DDh at 0101h is not an 8080 instruction\n"},
        EndCase{"TheSameOpcodeOnTheZ80", {}, kPrintB + "        ex af,af'\n        ret\n", 0, "b", ""},
        // LD B,n 7, DJNZ 9 times taken (13) and once not (8), RET 10: 142.
        EndCase{"CyclesOnStandardError",
                {"--cycles"},
                "        ld b,10\nl:      djnz l\n        ret\n",
                0,
                "",
                "zlrun: 142 T-states\n"},
        EndCase{"TraceOfEachCall",
                {"--trace"},
                "        ld de,0141h\n        ld c,2\n        call 5\n        ret\n",
                0,
                "A",
                "zlrun: bdos 2 (console output) DE=0141 from 0105h -> A=00\n"}),
    [](const auto& info) { return info.param.name; });

// Under --8080 exactly the twelve opcodes the 8080 lacks stop the run before
// they run (status 5); every other first byte runs (here: to the cycle limit
// of one instruction, status 2), HALT stopping the run as always (status 4).
TEST(Zlrun, The8080CheckRefusesExactlyTheZ80OnlyOpcodes) {
  // CBh, DDh, EDh and FDh are the Z80's prefix bytes, so refusing the first byte covers every
  // instruction behind them.
  const std::set<int> z80_only = {0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0xCB, 0xD9, 0xDD, 0xED, 0xFD};
  Sandbox sb;
  for (int op = 0; op < 256; ++op) {
    // The three zero bytes serve as operands for the longer instructions and as NOPs after the
    // shorter ones.
    sb.write("op.com", Bytes{static_cast<uint8_t>(op), 0, 0, 0});
    // An instruction takes at least 4 T-states, so a limit of 1 is passed by the first one. That
    // keeps jumps, calls and returns from running on into other memory.
    RunResult r = zlrun(sb, {"--8080", "--max-cycles", "1", "op.com"});
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", op);
    if (z80_only.count(op)) {
      EXPECT_EQ(r.status, 5) << hex;
      EXPECT_EQ(r.errors, std::string("zlrun: opcode ") + hex + "h at 0100h is not an 8080 instruction\n");
    } else if (op == 0x76) {
      // HALT has to be reported as HALT although the cycle limit is passed by the same
      // instruction.
      EXPECT_EQ(r.status, 4) << hex;
    } else {
      // This includes C9h (RET) and C3h 00 00 (JP 0), which without the limit would end the run
      // with status 0.
      EXPECT_EQ(r.status, 2) << hex << ": " << r.errors;
    }
  }
}

// The system's version, the BDOS address and the stack the program starts with.
TEST(Zlrun, ProgramFindsTheMachineAsCpmLeavesIt) {
  Sandbox sb;
  // Function 12 must return 0022h in HL, the word at 0006h must have the high byte FEh, 0005h must
  // hold a JP (C3h), and SP must be FDFEh. A failed check goes to bad and returns without
  // printing, so the status is 0 either way and only the text "ok" shows success.
  assemble_program(sb, "prog.com", R"(
        ld c,12
        call 5
        ld a,l
        cp 22h
        jr nz,bad
        ld a,h
        or a
        jr nz,bad
        ld hl,(6)
        ld a,h
        cp 0FEh
        jr nz,bad
        ld a,(5)
        cp 0C3h
        jr nz,bad
        ld hl,0
        add hl,sp
        ld a,h
        cp 0FDh
        jr nz,bad
        ld a,l
        cp 0FEh
        jr nz,bad
        ld de,ok
        ld c,9
        call 5
bad:    ret
ok:     db 'ok$'
)");
  RunResult r = zlrun(sb, {"prog"});  // .com is added
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, "ok");
}

// The command tail at 0080h and the default FCBs, shown as the bytes from
// 005Ch to 00A0h in hex.
TEST(Zlrun, CommandTailAndDefaultFcbsAsTheCommandProcessorMakesThem) {
  Sandbox sb;
  // The loop compares only L with A1h, which is enough because the whole range lies in page zero.
  // HL is saved around hex because BDOS calls return values in it. hex prints the high nibble by
  // calling nib, then falls into nib for the low one. The two DAA steps make the digit: 0Ah + 90h
  // adjusts to 00h with carry, and adding 40h plus the carry gives 41h, 'A'; 07h gives 97h without
  // carry, then D7h, which adjusts to 37h, '7'.
  assemble_program(sb, "dump.com", R"(
        ld hl,5ch
next:   ld a,(hl)
        push hl
        call hex
        pop hl
        inc hl
        ld a,l
        cp 0a1h
        jr nz,next
        ret
hex:    push af
        rrca
        rrca
        rrca
        rrca
        call nib
        pop af
nib:    and 0fh
        add a,90h
        daa
        adc a,40h
        daa
        ld e,a
        ld c,2
        jp 5
)");
  auto hex_of = [](const Bytes& b) {
    std::string s;
    char buf[4];
    for (uint8_t x : b) {
      std::snprintf(buf, sizeof buf, "%02X", x);
      s += buf;
    }
    return s;
  };
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  Bytes expect;
  auto add = [&](const Bytes& b) { expect.insert(expect.end(), b.begin(), b.end()); };
  // Each FCB takes 16 bytes here: the drive, eight characters of name, three of type and four
  // zeros. The first fills 005Ch to 006Bh, the second 006Ch to 007Bh.
  add({0x02});  // FCB 1: drive B:, "FOO", "TXT"
  add(text("FOO     TXT"));
  add({0, 0, 0, 0});
  add({0x00});  // FCB 2: current drive, "*" and "C" as the pattern
  // The star fills the whole name field with question marks, while the type is padded with spaces.
  // The third argument, x, appears only in the tail.
  add(text("????????C  "));
  add({0, 0, 0, 0});
  add({0, 0, 0, 0});              // 007Ch to 007Fh
  // The count includes the leading space: 1 + 9 + 1 + 3 + 1 + 1 = 16.
  add({16});                      // the count
  add(text(" B:FOO.TXT *.C X"));  // upper-cased, each word after a space
  add({0});                       // the end
  // The dump is A1h - 5Ch = 69 bytes, of which 54 are set above; the other 15 must read as zeros.
  expect.resize(0xA1 - 0x5C, 0);
  RunResult r = zlrun(sb, {"dump.com", "b:foo.txt", "*.c", "x"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, hex_of(expect));

  // One argument with a space in it is two words, as on a command line.
  Bytes two_words;
  auto add_to = [&](const Bytes& b) { two_words.insert(two_words.end(), b.begin(), b.end()); };
  add_to({0});
  add_to(text("A       B  "));
  // Four zeros end the first FCB, and the fifth is the drive byte of the second.
  add_to({0, 0, 0, 0, 0});
  add_to(text("C          "));
  add_to({0, 0, 0, 0});
  add_to({0, 0, 0, 0});
  add_to({6});
  add_to(text(" A.B C"));
  two_words.resize(0xA1 - 0x5C, 0);
  r = zlrun(sb, {"dump.com", "a.b c"});
  EXPECT_EQ(r.output, hex_of(two_words));

  // No arguments: blank FCBs, an empty tail.
  Bytes blank;
  for (int f = 0; f < 2; ++f) {
    blank.push_back(0);
    Bytes spaces = text("           ");
    blank.insert(blank.end(), spaces.begin(), spaces.end());
    blank.insert(blank.end(), {0, 0, 0, 0});
  }
  // The zeros added here cover 007Ch to 007Fh, the count at 0080h and the empty tail after it.
  blank.resize(0xA1 - 0x5C, 0);
  r = zlrun(sb, {"dump.com"});
  EXPECT_EQ(r.output, hex_of(blank));
}

// A program, the standard input it is given, and everything it should print, echoed input
// included.
struct ConsoleCase {
  std::string name;
  std::string body;
  std::string input;
  std::string output;
};

void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class Console : public ::testing::TestWithParam<ConsoleCase> {};

// The expected output mixes the echo of the input with what the program prints itself, in the
// order they happen, so it also fixes which characters are echoed.
TEST_P(Console, ReadsStandardInputAsATerminal) {
  const ConsoleCase& c = GetParam();
  Sandbox sb;
  assemble_program(sb, "prog.com", c.body);
  RunResult r = zlrun(sb, {"prog.com"}, c.input);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, c.output);
}

// Reads a line into buf (room 5) and prints its count as a digit and its text.
const std::string kReadAndShow = R"(
        ld de,buf
        ld c,10
        call 5
        ld a,(buf+1)
        add a,'0'
        ld e,a
        ld c,2
        call 5
        ld hl,buf+2
        ld a,(buf+1)
        ld b,a
        inc b
        dec b
        ret z
show:   ld e,(hl)
        push hl
        push bc
        ld c,2
        call 5
        pop bc
        pop hl
        inc hl
        djnz show
        ret
buf:    db 5
        ds 7
)";

// Calls function 1 three times, so that a read after the first Ctrl-Z shows that the end of input
// lasts.
const std::string kReadTwice =
    "        ld c,1\n        call 5\n        ld c,1\n        call 5\n        ld c,1\n        call 5\n        ret\n";

// With kReadAndShow, "ab" and a line feed give the echo "ab", a carriage return, the count '2' and
// the text "ab"; "cd" stays unread. Its inc b and dec b set the zero flag, because djnz from B = 0
// would go round 256 times. DirectInputAndStatus pushes the status, then the key, so they print in
// reverse: 'k', then FFh, then '0' for the status once nothing waits. Literals are split after
// \x1a and \xff because a following hex digit would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Input, Console,
    ::testing::Values(ConsoleCase{"LineFeedBecomesEnter", kReadAndShow, "ab\ncd\n", "ab\r2ab"},
                      ConsoleCase{"EndOfInputEndsALine", kReadAndShow, "xyz", "xyz\r3xyz"},
                      ConsoleCase{"NoInputIsAnEmptyLine", kReadAndShow, "", "\r0"},
                      ConsoleCase{"CharactersPastTheRoomAreDropped", kReadAndShow, "abcdefgh\n", "abcde\r5abcde"},
                      ConsoleCase{"CharacterInputEchoesAndEndsInCtrlZ", kReadTwice, "q", "q\x1a\x1a"},
                      ConsoleCase{"CtrlZInTheInputEndsIt", kReadTwice,
                                  "a\x1a"
                                  "b",
                                  "a\x1a\x1a"},
                      ConsoleCase{"OutputOfEveryByteIsUnchanged",
                                  "        ld b,0\nloop:   ld e,b\n        push bc\n        ld c,2\n        call 5\n"
                                  "        pop bc\n        inc b\n        jr nz,loop\n        ret\n",
                                  "",
                                  [] {
                                    std::string all;
                                    // Built by appending, since the first byte is a NUL and would
                                    // end a string literal used as a C string. The program's loop
                                    // stops when B wraps from 255 to 0, after 256 bytes.
                                    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
                                    return all;
                                  }()},
                      // Direct console input: the key without echo, 0 when none waits; a
                      // status of FFh while one waits. What is read is printed after a '='.
                      ConsoleCase{
                          "DirectInputAndStatus",
                          "        ld c,11\n        call 5\n        push af\n        ld e,0ffh\n        ld c,6\n"
                          "        call 5\n        push af\n        ld e,'='\n        ld c,2\n        call 5\n"
                          "        pop af\n        ld e,a\n        ld c,2\n        call 5\n        pop af\n"
                          "        ld e,a\n        ld c,2\n        call 5\n        ld c,11\n        call 5\n"
                          "        add a,'0'\n        ld e,a\n        ld c,2\n        call 5\n        ret\n",
                          "k",
                          "=k\xff"
                          "0"}),
    [](const auto& info) { return info.param.name; });

// The arguments are the whole command line after zlrun, so a case can put options first or name no
// program at all.
struct BadInputCase {
  std::string name;
  std::vector<std::string> args;
  std::string errors;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

// Each ends with a message and status 1, and leaves the directory as it was.
TEST_P(BadInput, IsAClearErrorAndChangesNoFile) {
  const BadInputCase& c = GetParam();
  Sandbox sb;
  sb.write("empty.com", Bytes{});
  // 65281 bytes, one more than fit between 0100h and FFFFh.
  sb.write("huge.com", Bytes(0x10000 - 0x100 + 1, 0));
  // FCFFh bytes from 0100h end at FDFEh, one byte past the last address a program may use.
  sb.write("over.com", Bytes(0xFCFF, 0));
  // A single RET, a program that would run, so the cases naming it can fail only because of their
  // other arguments.
  sb.write("ok.com", Bytes{0xC9});
  std::filesystem::create_directory(sb.path("dir.com"));
  const auto before = sb.files();
  RunResult r = zlrun(sb, c.args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(sb.files(), before);
  EXPECT_EQ(sb.read("huge.com").size(), 0x10000u - 0x100u + 1u);
}

// For CommandTailTooLong each argument counts with the space before it: 1 + 60 + 1 + 66 = 128, one
// over the limit of 127. The "over" case leaves out the .com, and its message still has to give
// the completed name.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadInput,
    ::testing::Values(
        BadInputCase{"NoProgram", {}, "zlrun: no program named (zlrun --help says more)\n"},
        BadInputCase{"MissingProgram", {"nothere"}, "zlrun: cannot open nothere: No such file or directory\n"},
        BadInputCase{"ProgramIsADirectory", {"dir.com"}, "zlrun: cannot run dir.com: it is a directory\n"},
        BadInputCase{"EmptyProgram", {"empty.com"}, "zlrun: empty.com is empty: there is no program to run\n"},
        BadInputCase{"ProgramTooLongForMemory",
                     {"huge.com"},
                     "zlrun: huge.com is too long: a program loaded at 0100h holds at most 65280 bytes\n"},
        BadInputCase{"ProgramOverlapsTheBdos",
                     {"over"},
                     "zlrun: over.com overlaps the BDOS: it ends at FDFEh, and the program's memory ends at FDFDh "
                     "(64766 bytes)\n"},
        BadInputCase{"CommandTailTooLong",
                     {"ok.com", std::string(60, 'a'), std::string(66, 'b')},
                     "zlrun: the command tail is too long: the arguments take at most 127 characters, spaces "
                     "included\n"},
        BadInputCase{
            "UnknownOption", {"--fast", "ok.com"}, "zlrun: unknown option \"--fast\" (zlrun --help lists them)\n"},
        BadInputCase{"CycleLimitNotANumber",
                     {"--max-cycles", "lots", "ok.com"},
                     "zlrun: --max-cycles wants a positive decimal number, not \"lots\"\n"},
        BadInputCase{"DriveWithoutFolder",
                     {"--drive", "B", "ok.com"},
                     "zlrun: --drive wants X=DIR, a drive letter and a folder, not \"B\"\n"},
        BadInputCase{"DriveLetterPastP", {"--drive", "Q=.", "ok.com"}, "zlrun: --drive: no drive Q: (A to P)\n"},
        BadInputCase{"DriveFolderMissing", {"--drive=B=nowhere", "ok.com"}, "zlrun: drive B: nowhere is no folder\n"}),
    [](const auto& info) { return info.param.name; });

// Console output that cannot be written ends the run at once (the cycle
// limit is only a guard: reaching it would mean the run went on).
TEST(Zlrun, ConsoleOutputThatCannotBeWrittenEndsTheRun) {
  Sandbox sb;
  // Loops forever, so the run can end only by the failed write or by the cycle limit, which would
  // give status 2.
  assemble_program(sb, "loop.com", "loop:   ld e,'A'\n        ld c,2\n        call 5\n        jr loop\n");
  // The shell is needed for the redirection; the argument after the script becomes $0, here the
  // path of zlrun. On Linux every write to /dev/full fails with "No space left on device".
  RunResult r = sb.run("/bin/sh", {"-c", "\"$0\" --max-cycles 100000000 loop.com > /dev/full", testsupport::kZlrun});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "zlrun: cannot write standard output: No space left on device\n");
}

// A program that fills its memory up to the return address at FDFEh runs.
TEST(Zlrun, ProgramUpToTheStackRuns) {
  Sandbox sb;
  // 64766 bytes from 0100h end at FDFDh, just below the return address; one byte more is the
  // ProgramOverlapsTheBdos case.
  Bytes image(0xFCFE, 0);
  image[0] = 0xC9;
  sb.write("full.com", image);
  RunResult r = zlrun(sb, {"full.com"});
  EXPECT_EQ(r.status, 0) << r.errors;
}

// The tail one short of too long still runs: 127 characters.
TEST(Zlrun, LongestCommandTailRuns) {
  Sandbox sb;
  sb.write("ok.com", Bytes{0xC9});
  // 1 + 60 + 1 + 65 = 127, counting the space before each argument.
  RunResult r = zlrun(sb, {"ok.com", std::string(60, 'a'), std::string(65, 'b')});
  EXPECT_EQ(r.status, 0) << r.errors;
}

}  // namespace
}  // namespace zlrun_test
