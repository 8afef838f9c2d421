// zlcc end to end: sources to a com program with the start-up module and the
// libraries found beside it, run on the emulated machine; --hex read back by
// objcopy and srec_cat; -c, -S, -v, -l; and every failure leaving none of the
// files the run would have written.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/altair_machine.h"
#include "tests/support/external_tools.h"
#include "tests/support/run_program.h"

namespace {

using testsupport::Bytes;
using testsupport::MachineRun;
using testsupport::MachineSetup;
using testsupport::RunResult;
using testsupport::Sandbox;

// ZLCC_PATH comes from the build as a string literal, so the tests run the zlcc of this build and
// not one found on the PATH.
const std::string kZlcc = ZLCC_PATH;

// Without CLIB80: zlcc finds its files itself.
RunResult zlcc(const Sandbox& sb, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}) {
  // A copy, because the caller's map is const and one entry may have to be added.
  std::map<std::string, std::string> e = env;
  // emplace adds the entry only if the key is not there yet, so a test that passes its own CLIB80
  // would keep it, while the others run without one.
  e.emplace("CLIB80", testsupport::kUnset);
  return sb.run(kZlcc, args, e);
}

// Loads a program out of the sandbox into the emulated machine and gives back what the machine
// saw: console, registers, reason of the stop.
MachineRun run(const Sandbox& sb, const std::string& com, const MachineSetup& setup = {}) {
  // An EXPECT because GoogleTest's ASSERT macros only work in functions that return void. A
  // missing emulator is recorded as a failure and the call below is still made.
  EXPECT_TRUE(testsupport::installed(testsupport::kAltairz80, "simh"));
  return testsupport::run_com(sb.read(com), setup);
}

// The smallest program that needs both partners: its MAIN, without SDCC's underscore, is called by
// the start-up module, and PUTS and PUTNL come from the runtime library. The message ends in a
// zero byte, and the RET goes back to the start-up module, so the program needs no exit of its
// own.
const std::string kHello =
    "        .8080\n"
    "        PUBLIC  MAIN\n"
    "        EXTRN   PUTS, PUTNL\n"
    "        CSEG\n"
    "MAIN:   LXI     H,MSG\n"
    "        CALL    PUTS\n"
    "        CALL    PUTNL\n"
    "        RET\n"
    "        DSEG\n"
    "MSG:    DB      'Hello, world!',0\n"
    "        END\n";

TEST(Zlcc, LinksAnAssemblyProgramWithTheStartUpModuleAndTheRuntimeLibrary) {
  Sandbox sb;
  sb.write("hello.asm", kHello);
  RunResult r = zlcc(sb, {"-o", "hello.com", "hello.asm"});
  ASSERT_EQ(r.status, 0) << r.output << r.errors;
  // A run that succeeds prints nothing on either channel.
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors, "");
  // The symbol listing is written beside the program without being asked for. No object file of
  // hello.asm may remain, since a link from sources keeps its objects out of the current
  // directory.
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"hello.asm", "hello.com", "hello.sym"}));
  MachineRun m = run(sb, "hello.com");
  // Shows that MAIN's RET found its way back and the program ended by itself; the stop reason and
  // the log are printed if it did not.
  EXPECT_TRUE(m.warm_boot()) << m.stop << "\n" << m.log;
  EXPECT_EQ(m.console, "Hello, world!\r\n");
  // The listing names the start-up module's entry and the library's routines.
  const std::string sym = testsupport::to_string(sb.read("hello.sym"));
  // The blank before and the line end after make this match the whole name, so a longer symbol
  // that merely contains START would not do.
  EXPECT_NE(sym.find(" START\r\n"), std::string::npos) << sym;
  EXPECT_NE(sym.find(" PUTNL\r\n"), std::string::npos) << sym;
}

TEST(Zlcc, NamesTheProgramAfterTheFirstInputInTheCurrentDirectory) {
  Sandbox sb;
  // The source lies in a folder of its own to show that only its base name is used: the program
  // goes to the current directory, and src keeps nothing but the source.
  std::filesystem::create_directory(sb.path("src"));
  sb.write("src/greet.z80",
           "        PUBLIC  MAIN\n        EXTRN   PUTC\n        CSEG\n"
           "MAIN:   LD      A,'Z'\n        JP      PUTC\n        END\n");
  RunResult r = zlcc(sb, {"src/greet.z80"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"greet.com", "greet.sym", "src/greet.z80"}));
  // MAIN jumps to PUTC and does not call it, so PUTC's own return leads back to the start-up
  // module. One letter on the console is therefore the whole output.
  EXPECT_EQ(run(sb, "greet.com").console, "Z");
}

TEST(Zlcc, HexRecordsLoadAtTheAddressesTheProgramRunsAt) {
  Sandbox sb;
  sb.write("hello.asm", kHello);
  RunResult r = zlcc(sb, {"--hex", "-o", "hello.com", "hello.asm"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"hello.asm", "hello.com", "hello.hex", "hello.sym"}));
  const Bytes com = sb.read("hello.com");
  // The first eleven characters of this text are a colon, the count 10h, the address 0100h, the
  // type 00 and the first data byte C3h, the Z80's jump. The address must be the one the program
  // runs at, not its offset in the com file, which would be 0000h.
  const std::string hex = testsupport::to_string(sb.read("hello.hex"));
  // The first record holds the start-up jump at 0100h; the last is the end record.
  EXPECT_EQ(hex.substr(0, 11),
            ":1001000"
            "0C3")
      << hex;
  // Thirteen characters: the eleven of the end record and the CR and LF that close it.
  EXPECT_EQ(hex.substr(hex.size() - 13), ":00000001FF\r\n") << hex;
  ASSERT_TRUE(testsupport::installed(testsupport::kObjcopy, "binutils"));
  ASSERT_TRUE(testsupport::installed(testsupport::kSrecCat, "srecord"));
  // Two independent readers have to get the com file back, byte for byte, so the records must be
  // right in their counts and checksums and must cover the program from its first byte to its
  // last.
  EXPECT_EQ(testsupport::objcopy_read_hex(sb, "hello.hex"), com);
  // Byte 0 of the com file stands for address 0100h, so the reader is told to take that much off
  // the addresses.
  EXPECT_EQ(testsupport::srec_cat_read_hex(sb, "hello.hex", 0x100), com);
}

// A program in assembly written as C would be: _main, with SDCC's
// conventions, on the C start-up module.
const std::string kArgs =
    "        .Z80\n"
    "        PUBLIC  _main\n"
    "        EXTRN   _putchar\n"
    "        CSEG\n"
    "_main:  PUSH    DE              ; argv\n"
    "        LD      A,L             ; argc as a digit, then a newline\n"
    "        ADD     A,'0'\n"
    "        LD      L,A\n"
    "        LD      H,0\n"
    "        CALL    _putchar\n"
    "        LD      HL,10\n"
    "        CALL    _putchar\n"
    "        POP     IX\n"
    "NEXT:   LD      L,(IX+0)        ; each argv[i] up to the null pointer, in brackets\n"
    "        LD      H,(IX+1)\n"
    "        LD      A,H\n"
    "        OR      L\n"
    "        JR      Z,DONE\n"
    "        PUSH    HL\n"
    "        LD      HL,'['\n"
    "        CALL    _putchar\n"
    "        POP     HL\n"
    "CHAR:   LD      A,(HL)\n"
    "        OR      A\n"
    "        JR      Z,WORDEND\n"
    "        PUSH    HL\n"
    "        LD      L,A\n"
    "        LD      H,0\n"
    "        CALL    _putchar\n"
    "        POP     HL\n"
    "        INC     HL\n"
    "        JR      CHAR\n"
    "WORDEND:\n"
    "        LD      HL,']'\n"
    "        CALL    _putchar\n"
    "        INC     IX\n"
    "        INC     IX\n"
    "        JR      NEXT\n"
    "DONE:   LD      DE,1234H        ; main's result\n"
    "        RET\n"
    "        END\n";

// One command tail and what kArgs prints for it: argc as a single digit, a new line, then each
// argument in brackets. The digit is made by adding argc to '0', so a row must keep argc at 9 or
// less.
struct TailCase {
  std::string name;
  // The text behind the program's name as the machine stores it, with the blank that separates the
  // two still in front.
  std::string tail;
  std::string console;
};

class CStartUp : public ::testing::TestWithParam<TailCase> {};

// kArgs receives argc in HL and argv in DE, and walks argv up to the null pointer, so a missing
// terminator would show as extra brackets. argv[0] is an empty string: " FOO BAR" gives argc 3 and
// "[][FOO][BAR]".
TEST_P(CStartUp, GivesMainArgcAndArgvFromTheCommandTailAndKeepsItsResult) {
  Sandbox sb;
  sb.write("args.z80", kArgs);
  RunResult r = zlcc(sb, {"args.z80"});
  ASSERT_EQ(r.status, 0) << r.errors;
  MachineSetup setup;
  setup.command_tail = GetParam().tail;
  MachineRun m = run(sb, "args.com", setup);
  EXPECT_TRUE(m.warm_boot()) << m.stop << "\n" << m.log;
  EXPECT_EQ(m.console, GetParam().console);
  EXPECT_EQ(m.hl, 0x1234);  // exit's status, left in HL at the warm boot
}

// The rows are the edges of the splitting. No tail still leaves argv[0] and an argc of 1; runs of
// blanks and tabs count as one gap and make no empty arguments, at the end neither; and a blank
// with 126 letters is 127 characters, the most that fits in CP/M's 128-byte tail buffer behind its
// length byte.
INSTANTIATE_TEST_SUITE_P(
    Zlcc, CStartUp,
    ::testing::Values(TailCase{"NoTail", "", "1\r\n[]"}, TailCase{"TwoWords", " FOO BAR", "3\r\n[][FOO][BAR]"},
                      TailCase{"BlanksAndTabs", "  A\t\tB  ", "3\r\n[][A][B]"},
                      TailCase{"OneLongWord", " " + std::string(126, 'X'), "2\r\n[][" + std::string(126, 'X') + "]"}),
    [](const auto& info) { return info.param.name; });

// getchar: the Enter key comes back as a newline (LF echoed after the CR),
// Ctrl-Z and everything after it as EOF; exit's status goes to HL.
TEST(Zlcc, GetcharAndExitFollowTheConsoleRules) {
  Sandbox sb;
  // D AND E, plus one, is zero only if both bytes are FFh, so the program takes just -1 for EOF
  // and not a character FFh, where D is 0. DIGIT turns four bits into a hex digit without a
  // branch: 0Ah plus 90h is 9Ah, DAA makes it 00h with carry, and 40h with that carry is 41h, 'A';
  // 6 gives 96h, then D6h, which DAA turns into 36h, '6'.
  sb.write("echo.z80",
           "        .Z80\n"
           "        PUBLIC  _main\n"
           "        EXTRN   _getchar, _putchar, _exit\n"
           "        CSEG\n"
           "_main:  CALL    _getchar        ; each character as two hex digits, '.' after\n"
           "        LD      A,D\n"
           "        AND     E\n"
           "        INC     A\n"
           "        JR      Z,ATEOF\n"
           "        LD      A,E\n"
           "        CALL    HEX2\n"
           "        JR      _main\n"
           "ATEOF:  CALL    _getchar        ; still EOF\n"
           "        LD      A,E\n"
           "        CALL    HEX2\n"
           "        LD      HL,77\n"
           "        CALL    _exit\n"
           "        LD      HL,'!'          ; never reached\n"
           "        JP      _putchar\n"
           "HEX2:   PUSH    AF\n"
           "        RRCA\n"
           "        RRCA\n"
           "        RRCA\n"
           "        RRCA\n"
           "        CALL    DIGIT\n"
           "        POP     AF\n"
           "        CALL    DIGIT\n"
           "        LD      HL,'.'\n"
           "        JP      _putchar\n"
           "DIGIT:  AND     0FH\n"
           "        ADD     A,90H\n"
           "        DAA\n"
           "        ADC     A,40H\n"
           "        DAA\n"
           "        LD      L,A\n"
           "        LD      H,0\n"
           "        JP      _putchar\n"
           "        END\n");
  ASSERT_EQ(zlcc(sb, {"echo.z80"}).status, 0);
  MachineSetup setup;
  // Two keys, a letter and Enter. The string holds no Ctrl-Z of its own; the one expected on the
  // console after "0A." comes from the machine once these keys are used up.
  setup.input = "a\r";
  MachineRun m = run(sb, "echo.com", setup);
  EXPECT_TRUE(m.warm_boot()) << m.stop << "\n" << m.log;
  // 'a' echoed, then its code; CR echoed, the LF after it, then '\n''s code;
  // the machine echoes the Ctrl-Z, which is EOF (-1); the call after it is
  // EOF again (FF: the low byte of -1).
  EXPECT_EQ(m.console,
            "a61.\r\n0A.\x1A"
            "FF.");
  // The value handed to _exit, not a result of _main. The '!' behind that call is not in the
  // expected console, so _exit did not return.
  EXPECT_EQ(m.hl, 77);
}

// The _GSINIT chain has the routines of exactly the modules the link takes,
// in their order: the library's second module is not taken, and its routine
// does not run.
TEST(Zlcc, ChainsTheInitialisationRoutinesOfTheModulesTheLinkTakes) {
  // Three modules each carry a start-up routine that prints a letter. Which letters appear shows
  // which routines were chained, and their order shows the order of the chain.
  Sandbox sb;
  // A module with a start-up routine (named as zlas names those of SDCC's
  // _GSINIT code) that prints its letter, and a C function _NAME.
  const auto init_module = [](const std::string& name, const std::string& routine, char letter) {
    // The routine ends in a jump to _putchar, whose return serves as its own, so it can be called
    // like any subroutine. The C function does nothing; it exists so that a reference to its name
    // can pull the module out of a library.
    return "        .Z80\n        NAME    " + name + "\n        PUBLIC  " + routine + ", _" + name +
           "\n        EXTRN   _putchar\n        CSEG\n" + routine + ":\n        LD      HL,'" + letter +
           "'\n        JP      _putchar\n_" + name + ":\n        RET\n        END\n";
  };
  // Nothing refers to _one. The module is linked, and its routine chained, simply because its
  // source is named in the run.
  sb.write("first.z80", init_module("one", "?gs00001", 'F'));
  sb.write("used.z80", init_module("yes", "?gs00002", 'U'));
  sb.write("unused.z80", init_module("no", "?gs00003", 'X'));
  // Only _yes is referred to, so of the two modules in the library only that one is needed.
  sb.write("main.z80",
           "        .Z80\n        PUBLIC  _main\n        EXTRN   _yes, _putchar\n        CSEG\n"
           "_main:  CALL    _yes\n        LD      HL,'M'\n        CALL    _putchar\n"
           "        LD      DE,0\n        RET\n        END\n");
  ASSERT_EQ(zlcc(sb, {"-c", "used.z80", "unused.z80"}).status, 0);
  // The unused module is stored ahead of the used one, so the linker has to pass over it to reach
  // the one that main asks for.
  testsupport::RunResult ar = sb.run(ZLAR_PATH, {"r", "inits.lib", "unused.o", "used.o"});
  ASSERT_EQ(ar.status, 0) << ar.errors;
  RunResult r = zlcc(sb, {"-o", "prog.com", "main.z80", "first.z80", "inits.lib"});
  ASSERT_EQ(r.status, 0) << r.errors;
  MachineRun m = run(sb, "prog.com");
  EXPECT_TRUE(m.warm_boot()) << m.stop << "\n" << m.log;
  // F from the source on the command line, U from the library, then M from _main: both routines
  // ran before the program proper, and no X shows that the third did not run.
  EXPECT_EQ(m.console, "FUM");
}

// The assembly of a dialect goes to zlas in one run (SDCC's of every C
// source, the Z80 sources), a source whose name an earlier one of the run has
// in a later run; the program is the one made of each source on its own.
TEST(Zlcc, AssemblesTheSourcesOfADialectInOneZlasRun) {
  // Runs a mixed set of sources once with -v, reads from the printed commands how they were
  // grouped, then builds the same program one source at a time and compares the results.
  Sandbox sb;
  // Makes a Z80 source whose one function prints its letter, so the console shows which object
  // each name was resolved to.
  const auto put = [](const std::string& name, char letter) {
    return "        PUBLIC  _" + name + "\n        EXTRN   _putchar\n        CSEG\n_" + name + ":  LD      HL,'" +
           letter + "'\n        JP      _putchar\n        END\n";
  };
  // Prints '0' plus 4 first and then calls the three assembly functions, so a correct link gives
  // "4SXY".
  sb.write("main.c",
           "int putchar(int c);\nint twice(int x);\nvoid say(void);\nvoid putx(void);\nvoid puty(void);\n"
           "int main(void) { putchar('0' + twice(2)); say(); putx(); puty(); return 0; }\n");
  sb.write("sub/twice.c", "int twice(int x) { return x + x; }\n");
  sb.write("say.z80", put("say", 'S'));
  // This source and the next share the base name put.z80. In one output directory both would
  // become the same object file, and that is why they cannot be assembled in one run.
  sb.write("x/put.z80", put("putx", 'X'));
  sb.write("y/put.z80", put("puty", 'Y'));
  RunResult r = zlcc(sb, {"-v", "-o", "prog.com", "main.c", "sub/twice.c", "say.z80", "x/put.z80", "y/put.z80"});
  ASSERT_EQ(r.status, 0) << r.errors;
  std::vector<std::string> zlas_lines;
  // Goes through the error output line by line. If the last line has no newline, find gives npos,
  // substr takes the rest of the text, and the position is set to the end so that the loop stops.
  for (size_t at = 0; at < r.errors.size();) {
    const size_t end = r.errors.find('\n', at);
    const std::string line = r.errors.substr(at, end - at);
    // The slash and the blank pick the lines where zlas is the program that is run, not those that
    // merely contain its name.
    if (line.find("/zlas ") != std::string::npos) zlas_lines.push_back(line);
    at = end == std::string::npos ? r.errors.size() : end + 1;
  }
  // The fourth assembles the chain of start-up routines, made after the
  // first link.
  ASSERT_EQ(zlas_lines.size(), 4u) << r.errors;
  EXPECT_TRUE(zlas_lines[3].ends_with("/chain0.asm")) << zlas_lines[3];
  EXPECT_NE(zlas_lines[0].find(" --sdcc --output-dir "), std::string::npos) << zlas_lines[0];
  // The blank behind the name shows that another file follows on the same line: both C sources are
  // in this run.
  EXPECT_NE(zlas_lines[0].find("/main.s "), std::string::npos) << zlas_lines[0];
  EXPECT_TRUE(zlas_lines[0].ends_with("/twice.s")) << zlas_lines[0];
  EXPECT_NE(zlas_lines[1].find(" --z80 --output-dir "), std::string::npos) << zlas_lines[1];
  // Ends with x/put.z80, so y/put.z80 is not in this run.
  EXPECT_TRUE(zlas_lines[1].ends_with(" say.z80 x/put.z80")) << zlas_lines[1];
  // A run for a single source names its object with -o, where a run for several is given a
  // directory.
  EXPECT_NE(zlas_lines[2].find(" --z80 -o "), std::string::npos) << zlas_lines[2];
  EXPECT_TRUE(zlas_lines[2].ends_with(" y/put.z80")) << zlas_lines[2];
  MachineRun m = run(sb, "prog.com");
  EXPECT_TRUE(m.warm_boot()) << m.stop << "\n" << m.log;
  EXPECT_EQ(m.console, "4SXY");

  // Each source on its own, then the link of the objects: the same program.
  for (const std::vector<std::string>& one : {std::vector<std::string>{"-c", "main.c"},
                                              {"-c", "sub/twice.c"},
                                              {"-c", "say.z80"},
                                              {"-c", "-o", "xput.o", "x/put.z80"},
                                              {"-c", "-o", "yput.o", "y/put.z80"}}) {
    // Assembles or compiles one source per run. The two put.z80 files get objects named by -o,
    // since otherwise the second would replace the first.
    const RunResult c = zlcc(sb, one);
    ASSERT_EQ(c.status, 0) << c.errors;
  }
  // The objects are listed in the order the sources had above. Another order would place the
  // modules at other addresses, and the files would differ though the program did the same.
  r = zlcc(sb, {"-o", "ref.com", "main.o", "twice.o", "say.o", "xput.o", "yput.o"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(sb.read("prog.com"), sb.read("ref.com"));
  // The listings have to agree too, so the names and addresses do not depend on how the sources
  // were grouped.
  EXPECT_EQ(sb.read("prog.sym"), sb.read("ref.sym"));
}

// Two failing sources of one zlas run: each is named, and nothing is left.
TEST(Zlcc, EachFailedSourceOfAZlasRunIsNamed) {
  Sandbox sb;
  // The good source is given between the two bad ones, so the run must go on after the first
  // failure and must not blame its neighbour.
  sb.write("good.asm", kHello);
  sb.write("bad1.asm", "        CSEG\n        FOO     1\n        END\n");
  sb.write("bad2.asm", "        CSEG\n        DW      NOWHERE\n        END\n");
  const RunResult r = zlcc(sb, {"bad1.asm", "good.asm", "bad2.asm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("bad1.asm:2:"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("bad2.asm:2:"), std::string::npos) << r.errors;
  // Searched as one string, so the two messages must follow each other directly and in the order
  // of the command line.
  EXPECT_NE(r.errors.find("zlcc: error: zlas, assembling bad1.asm: exit status 1\n"
                          "zlcc: error: zlas, assembling bad2.asm: exit status 1\n"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(r.errors.find("assembling good.asm"), std::string::npos) << r.errors;
  // No object of the good source remains and no program, although that source assembled without
  // error.
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"bad1.asm", "bad2.asm", "good.asm"}));
}

TEST(Zlcc, StopsAfterTheObjectFilesWithMinusC) {
  Sandbox sb;
  sb.write("hello.asm", kHello);
  sb.write("b.mac", "        .Z80\n        PUBLIC  ZED\n        CSEG\nZED:    LD      IX,0\n        END\n");
  RunResult r = zlcc(sb, {"-c", "hello.asm", "b.mac"});
  ASSERT_EQ(r.status, 0) << r.errors;
  // Each object is named after its source, and neither a program nor a symbol listing is made,
  // since no link takes place.
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"b.mac", "b.o", "hello.asm", "hello.o"}));
  RunResult dump = sb.run(ZLDUMP_PATH, {"-s", "b.o"});
  // The object defines one symbol, ZED, at offset 0 of its code segment.
  EXPECT_EQ(dump.output, "0000 T ZED\n");
  // -o names the one object.
  ASSERT_EQ(zlcc(sb, {"-c", "-o", "other.o", "b.mac"}).status, 0);
  // The same source under another output name gives the same bytes, so the file name leaves no
  // trace in the object.
  EXPECT_EQ(sb.read("other.o"), sb.read("b.o"));
}

TEST(Zlcc, MinusSWritesSdccsAssembly) {
  Sandbox sb;
  sb.write("f.c", "int twice(int x) { return x + x; }\n");
  RunResult r = zlcc(sb, {"-S", "f.c"});
  ASSERT_EQ(r.status, 0) << r.errors;
  // Only the assembly is left: the run ends before zlas, so there is neither an object nor a
  // program.
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"f.c", "f.s"}));
  const std::string s = testsupport::to_string(sb.read("f.s"));
  EXPECT_NE(s.find("\t.module f\n"), std::string::npos) << s;
  // SDCC puts an underscore before a C name and marks a global label with two colons, so this line
  // shows that the function is there and visible to other modules.
  EXPECT_NE(s.find("_twice::\n"), std::string::npos) << s;
}

TEST(Zlcc, MinusVPrintsEachCommand) {
  Sandbox sb;
  sb.write("hello.asm", kHello);
  RunResult r = zlcc(sb, {"-v", "hello.asm"});
  ASSERT_EQ(r.status, 0) << r.errors;
  // The commands are printed on the error channel, each on a line of its own and with the full
  // path of the program, hence the slash in the searched text.
  EXPECT_NE(r.errors.find("/zlas -o "), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find(" hello.asm\n"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("/linker -t -o "), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("/start.o "), std::string::npos) << r.errors;
  // The newline shows that the runtime library is the last argument of the link, behind the
  // objects that need it.
  EXPECT_NE(r.errors.find("/rt.lib\n"), std::string::npos) << r.errors;
}

TEST(Zlcc, LinksALibraryOfMinusL) {
  Sandbox sb;
  sb.write("main.asm",
           "        PUBLIC  MAIN\n        EXTRN   SAYHI\n        CSEG\nMAIN:   JMP     SAYHI\n        END\n");
  // SAYHI itself needs PUTC from the runtime library, so that library has to be searched after
  // mine.lib; the other way round PUTC would not yet be wanted.
  sb.write("hi.asm",
           "        PUBLIC  SAYHI\n        EXTRN   PUTC\n        CSEG\nSAYHI:  MVI     A,'H'\n"
           "        JMP     PUTC\n        END\n");
  ASSERT_EQ(zlcc(sb, {"-c", "hi.asm"}).status, 0);
  // The library lies in the current directory, and -lmine has to find it there by adding ".lib" to
  // the name.
  ASSERT_EQ(sb.run(ZLAR_PATH, {"r", "mine.lib", "hi.o"}).status, 0);
  RunResult r = zlcc(sb, {"main.asm", "-lmine"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(run(sb, "main.com").console, "H");
  // main.asm is the same good source as before, so the missing library is the only reason to fail.
  RunResult missing = zlcc(sb, {"main.asm", "-lnone"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.errors.find("zlcc: error: library -lnone not found"), std::string::npos) << missing.errors;
}

// A failed step: its messages, status 1, and the stale outputs gone.
TEST(Zlcc, AFailedStepLeavesNoOutputBehind) {
  Sandbox sb;
  sb.write("bad.asm", "        CSEG\n        FOO     1\n        END\n");
  // Left as if by an earlier run that succeeded. If they stayed after the failure, an old program
  // could be taken for the new one.
  sb.write("bad.com", "stale");
  sb.write("bad.sym", "stale");
  RunResult r = zlcc(sb, {"bad.asm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("bad.asm:2:"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("zlcc: error: zlas, assembling bad.asm: exit status 1\n"), std::string::npos) << r.errors;
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"bad.asm"}));

  // Here the assembly succeeds, because EXTRN allows the name to be defined elsewhere, and the
  // failure comes only in the link.
  sb.write("undef.asm",
           "        PUBLIC  MAIN\n        EXTRN   NOWHERE\n        CSEG\nMAIN:   JMP     NOWHERE\n        END\n");
  sb.write("undef.com", "stale");
  r = zlcc(sb, {"--hex", "undef.asm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("Undefined symbol: NOWHERE"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("zlcc: error: linker, linking undef.com: exit status 1\n"), std::string::npos) << r.errors;
  // Neither the old program nor an object or hex file of the failed run is left, only the two
  // sources.
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"bad.asm", "undef.asm"}));
}

TEST(Zlcc, ACFileSdccRejectsGivesSdccsMessages) {
  Sandbox sb;
  sb.write("broken.c", "int main(void) { return undeclared; }\n");
  RunResult r = zlcc(sb, {"broken.c"});
  EXPECT_EQ(r.status, 1);
  // The message carries the source name as it was given on the command line, with the line number
  // behind it.
  EXPECT_NE(r.errors.find("broken.c:1: error"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("zlcc: error: sdcc, compiling broken.c: exit status 1\n"), std::string::npos) << r.errors;
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"broken.c"}));
}

TEST(Zlcc, AMissingSdccNamesTheDebianPackages) {
  Sandbox sb;
  sb.write("a.c", "int main(void) { return 0; }\n");
  // The sandbox becomes the whole search path and holds no program but a C source, so sdcc cannot
  // be found whatever the machine has installed.
  RunResult r = zlcc(sb, {"a.c"}, {{"PATH", sb.dir().string()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("install the Debian packages sdcc and sdcc-libraries"), std::string::npos) << r.errors;
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"a.c"}));
}

// A command line that zlcc has to turn down, and the start of what it says about it, without the
// "zlcc: error: " that the test puts in front.
struct RefusedCase {
  std::string name;
  std::vector<std::string> args;
  std::string message;
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

// Both inputs exist and differ in kind, so a refusal can only come from the arguments. The file
// list then shows that nothing was begun before the arguments were checked.
TEST_P(Refused, WithAMessageAndNoFileWritten) {
  Sandbox sb;
  sb.write("hello.asm", kHello);
  sb.write("b.z80", "        CSEG\n        NOP\n        END\n");
  RunResult r = zlcc(sb, GetParam().args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("zlcc: error: " + GetParam().message), std::string::npos) << r.errors;
  // Matters most for the row where -o names the source itself: the text must be whole, not merely
  // the file present.
  EXPECT_EQ(sb.read("hello.asm"), testsupport::to_bytes(kHello));
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"b.z80", "hello.asm"}));
}

// The last two rows are about outputs and not about spelling: an output that is also an input is
// refused by name, and one -o with -c and two sources is refused with the number of objects the
// run would make, 2.
INSTANTIATE_TEST_SUITE_P(
    Zlcc, Refused,
    ::testing::Values(RefusedCase{"NoInput", {"-v"}, "no input given"},
                      RefusedCase{"UnknownKind", {"notes.txt"}, "unknown kind of input notes.txt"},
                      RefusedCase{"UnknownOption", {"-Q", "hello.asm"}, "unknown option -Q"},
                      RefusedCase{"BadOptimisation", {"-O9", "hello.asm"}, "unknown optimisation level -O9"},
                      RefusedCase{"OutputOverTheSource",
                                  {"-o", "hello.asm", "hello.asm"},
                                  "hello.asm would replace the input hello.asm"},
                      RefusedCase{"OneOutputForTwoObjects",
                                  {"-c", "-o", "x.o", "hello.asm", "b.z80"},
                                  "-o names one file, and the run makes 2"}),
    [](const auto& info) { return info.param.name; });

TEST(Zlcc, AnswersVersionAndHelp) {
  Sandbox sb;
  RunResult v = zlcc(sb, {"--version"});
  EXPECT_EQ(v.status, 0);
  // The macro must be a string literal, as it is joined to its neighbours by the compiler. The
  // output is compared whole, so nothing may follow the version but the newline.
  EXPECT_EQ(v.output, "zlcc (z80link) " Z80LINK_TEST_VERSION "\n");
  RunResult h = zlcc(sb, {"--help"});
  EXPECT_EQ(h.status, 0);
  // rfind from position 0 can match only at the start, so this asks whether the text begins with
  // "zlcc: " without searching the rest.
  EXPECT_EQ(h.output.rfind("zlcc: ", 0), 0u);
  EXPECT_NE(h.output.find("--hex"), std::string::npos);
}

}  // namespace
