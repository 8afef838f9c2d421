// Whole programs in the classic styles, one per family and one more of two
// modules, the second taken from a library, assembled as they stand, linked
// with their code at 100h and run on the emulated machine: each must print
// what it was written to print.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/asm_classic/classic_build.h"
#include "tests/support/altair_machine.h"
#include "tests/support/external_tools.h"

namespace {

using testsupport::Cpu;

// Reads a program from the source tree in binary mode, so its line ends and control bytes reach
// the assembler unchanged. A file that cannot be opened is a non-fatal failure: the text comes
// back empty and the test goes on.
std::string program_file(const std::string& name) {
  std::ifstream in(std::string(SOURCE_DIR) + "/tests/asm_classic/programs/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The console text must match to the last character, with CR LF line ends and blanks before them
// included.
struct ClassicProgram {
  const char* name;
  const char* source;
  std::vector<const char*> libraries;  // files it reads with MACLIB or INCLUDE
  Cpu cpu;
  const char* console;
  std::vector<const char*> library_modules = {};  // put in a library by zlar, linked from it
};

void PrintTo(const ClassicProgram& p, std::ostream* os) { *os << p.name; }

class ClassicPrograms : public testing::TestWithParam<ClassicProgram> {};

// Takes each program from its source to its console output: files into the sandbox, build, run on
// the emulated machine, comparison of what it printed.
TEST_P(ClassicPrograms, PrintWhatTheirAuthorsMeant) {
  const ClassicProgram& p = GetParam();
  // Without the emulator the test fails here instead of being skipped.
  ASSERT_TRUE(testsupport::installed(testsupport::kAltairz80, "simh"));
  testsupport::Sandbox sb;
  // Libraries go into the sandbox before the build, because the assembler opens them while it
  // reads the source that names them.
  for (const char* library : p.libraries) sb.write(library, program_file(library));
  std::vector<std::pair<std::string, std::string>> modules;
  for (const char* module : p.library_modules) modules.emplace_back(module, program_file(module));
  const classictest::Build b = classictest::build_program(sb, {{p.source, program_file(p.source)}}, modules);
  ASSERT_TRUE(b.linked) << b.messages;
  // Stricter than the tests of single conventions: these programs must assemble and link without
  // even a warning.
  EXPECT_EQ(b.messages.find("warning"), std::string::npos) << b.messages;
  testsupport::MachineSetup setup;
  setup.cpu = p.cpu;
  // A bound on the run, so that a program caught in a loop ends as a failed test.
  setup.step_limit = 5'000'000;
  const testsupport::MachineRun run = testsupport::run_com(b.image, setup);
  // A program must also end properly, by a warm boot; printing the right text and then stopping in
  // another way fails. Since this check is not fatal, the console is compared as well.
  EXPECT_TRUE(run.warm_boot()) << run.stop << "\n" << run.log;
  EXPECT_EQ(run.console, p.console) << run.log;
}

// Much of the expected text can be checked by hand, which helps when a program is changed. The
// primes stand ten to a row, and the last row has six with the blank after 199 kept. The stock
// values 10 + 12 + 10 + 15 + 18 give the total of 65.00. In the sorter, find shows a position
// counted from 0, the first one for a repeated value: 42 stands at 3 and 4 and gives 3, and a dash
// means absent. Its run lengths have one digit, so eleven A's become 9A2A.
const ClassicProgram kPrograms[] = {
    {"SystemAssemblerStyle8080",
     "primes.asm",
     {"conio.lib"},
     Cpu::I8080,
     "PRIMES 1.0\r\n"
     "Primes below 200:\r\n"
     "2 3 5 7 11 13 17 19 23 29\r\n"
     "31 37 41 43 47 53 59 61 67 71\r\n"
     "73 79 83 89 97 101 103 107 109 113\r\n"
     "127 131 137 139 149 151 157 163 167 173\r\n"
     "179 181 191 193 197 199 \r\n"
     "Squares:\r\n"
     "1^2=1 2^2=4 3^2=9 4^2=16\r\n"
     "5^2=25 6^2=36 7^2=49 8^2=64\r\n"
     "9^2=81 10^2=100 11^2=121 12^2=144\r\n"
     "Words: eight, oh, eighty, CP/M\r\n"
     "Bases:\r\n"
     "    0 0000H 000000Q 0000000000000000B\r\n"
     "    7 0007H 000007Q 0000000000000111B\r\n"
     " 1000 03E8H 001750Q 0000001111101000B\r\n"
     "  255 00FFH 000377Q 0000000011111111B\r\n"
     "43690 AAAAH 125252Q 1010101010101010B\r\n"
     "32767 7FFFH 077777Q 0111111111111111B\r\n"
     "65535 FFFFH 177777Q 1111111111111111B\r\n"
     "Commands:\r\n"
     "ADD 1200 34 = 1234\r\n"
     "SUB 5 7 = -2\r\n"
     "MUL 25 25 = 625\r\n"
     "DIV 1000 7 = 142 R 6\r\n"
     "DIV 9 0 = ?\r\n"
     "AND 0F0H 3CH = 0030H\r\n"
     "OR 0F0H 3CH = 00FCH\r\n"
     "XOR 0FF$FFH 1234H = EDCBH\r\n"
     "POW 2 10 = 1024\r\n"
     "MAX 300 29 = 300\r\n"
     "HELP = ?\r\n"
     "Stock:\r\n"
     "Bolts     250    0.04   10.00\r\n"
     "Nuts      400    0.03   12.00\r\n"
     "Washers  1000    0.01   10.00\r\n"
     "Hinges     12    1.25   15.00\r\n"
     "Brackets   30    0.60   18.00\r\n"
     "Total                   65.00\r\n"
     "Sum of squares: 650\r\n"
     "Checksum: EBD7H\r\n"},
    {"RelocatingAssemblerStyleZ80",
     "sorter.mac",
     {},
     Cpu::Z80,
     "SORTER 3.0\r\n"
     "512 3 1000 42 7 65535 0 300 99 42\r\n"
     "0 3 7 42 42 99 300 512 1000 65535\r\n"
     "min 0, max 65535, middle 99, distinct 9\r\n"
     "find 42:3 99:5 300:6 5:- 65535:9 1:-\r\n"
     "ASEG/CSEG/DSEG/COMMON/\r\n"
     "LEVEL LEVEL same 2\r\n"
     "SORTER RETROS differs 2\r\n"
     "ROTOR ROTOR same 2\r\n"
     "Z80 08Z differs 0\r\n"
     "QUEUE EUEUQ differs 4\r\n"
     "MADAM MADAM same 2\r\n"
     "rle AAAABBBCCDAAAAAAAAAAAX -> 4A3B2C1D9A2A1X ok\r\n"
     "fib 0 1 1 2 3 5 8 13 21 34 55 89\r\n"
     "    144 233 377 610 987 1597 2584 4181 6765 10946 17711\r\n"
     "fib checked 21 of 21\r\n"
     "TABLE is absolute\r\n"
     "COUNT is data\r\n"
     "NITEMS is absolute\r\n"
     "HIRUN is absolute\r\n"
     "***728002\r\n"
     "done\r\n"},
    {"RelocatingAssemblerStyleZ80WithLibraryModule",
     "tally.mac",
     {},
     Cpu::Z80,
     "TALLY 1.0\r\n"
     "letters 96\r\n"
     "words 24, longest LIQUOR (6)\r\n"
     "A  4 ****\r\n"
     "E  6 ******\r\n"
     "H  4 ****\r\n"
     "I  5 *****\r\n"
     "O  9 *********\r\n"
     "R  4 ****\r\n"
     "T  4 ****\r\n"
     "U  6 ******\r\n"
     "characters written: 171\r\n",
     {"conout.mac"}},
};

// The name of the row becomes the last part of the test name, so it must be unique in the table
// and hold only characters GoogleTest allows.
INSTANTIATE_TEST_SUITE_P(Emulator, ClassicPrograms, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<ClassicProgram>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
