// Whole programs in the classic styles, one per family, assembled as they
// stand, linked with their code at 100h and run on the emulated machine:
// each must print what it was written to print.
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

std::string program_file(const std::string& name) {
  std::ifstream in(std::string(SOURCE_DIR) + "/tests/asm_classic/programs/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct ClassicProgram {
  const char* name;
  const char* source;
  std::vector<const char*> libraries;  // files it reads with MACLIB or INCLUDE
  Cpu cpu;
  const char* console;
};

void PrintTo(const ClassicProgram& p, std::ostream* os) { *os << p.name; }

class ClassicPrograms : public testing::TestWithParam<ClassicProgram> {};

TEST_P(ClassicPrograms, PrintWhatTheirAuthorsMeant) {
  const ClassicProgram& p = GetParam();
  ASSERT_TRUE(testsupport::installed(testsupport::kAltairz80, "simh"));
  testsupport::Sandbox sb;
  for (const char* library : p.libraries) sb.write(library, program_file(library));
  const classictest::Build b = classictest::build_program(sb, {{p.source, program_file(p.source)}});
  ASSERT_TRUE(b.linked) << b.messages;
  EXPECT_EQ(b.messages.find("warning"), std::string::npos) << b.messages;
  testsupport::MachineSetup setup;
  setup.cpu = p.cpu;
  setup.step_limit = 5'000'000;
  const testsupport::MachineRun run = testsupport::run_com(b.image, setup);
  EXPECT_TRUE(run.warm_boot()) << run.stop << "\n" << run.log;
  EXPECT_EQ(run.console, p.console) << run.log;
}

const ClassicProgram kPrograms[] = {
    {"SystemAssemblerStyle8080", "primes.asm", {"conio.lib"}, Cpu::I8080,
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
     "Checksum: EED4H\r\n"},
    {"RelocatingAssemblerStyleZ80", "sorter.mac", {}, Cpu::Z80,
     "SORTER 2.0\r\n"
     "512 3 1000 42 7 65535 0 300 99 42\r\n"
     "0 3 7 42 42 99 300 512 1000 65535\r\n"
     "ASEG/CSEG/DSEG/COMMON/\r\n"
     "***728002\r\n"
     "done\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Emulator, ClassicPrograms, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<ClassicProgram>& info) { return std::string(info.param.name); });

}  // namespace
