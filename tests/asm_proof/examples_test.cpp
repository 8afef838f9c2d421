// The bundled examples, built from their assembly source, run on the
// emulated machine and print what they must; their Intel hex reads back,
// through two independent readers, as the image.
#include <gtest/gtest.h>

#include "tests/asm_proof/program_builder.h"
#include "tests/support/altair_machine.h"
#include "tests/support/external_tools.h"

namespace asm_proof {
namespace {

using testsupport::Cpu;
using testsupport::MachineRun;
using testsupport::MachineSetup;

struct ExampleCase {
  std::string label;
  ProgramSources sources;
  Cpu cpu;              // the processor its dialect is written for
  std::string console;  // what it prints
};

void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.label; }

const ExampleCase kExamples[] = {
    {"HelloIn8080Mnemonics",
     {"hello",
      {"examples/hello/main.asm", "examples/hello/print.asm", "examples/hello/message.asm"},
      "sys.lib",
      {"examples/hello/lib/exit.asm", "examples/hello/lib/getc.asm"}},
     Cpu::I8080,
     "Hello from the linker!\r\n"},
    {"SortInZ80Mnemonics",
     {"sort",
      {"examples/sort/main.asm", "examples/sort/sort.asm"},
      "numio.lib",
      {"examples/sort/lib/putdec.asm", "examples/sort/lib/putc.asm"}},
     Cpu::Z80,
     "unsorted: 4711 42 65535 0 1000 42 7 31415 9 2718 100 1\r\n"
     "sorted:   0 1 7 9 42 42 100 1000 2718 4711 31415 65535\r\n"},
};

class Example : public ::testing::TestWithParam<ExampleCase> {
 protected:
  void SetUp() override { built_ = build_program(sb_, GetParam().sources); }
  Sandbox sb_;
  BuiltProgram built_;
};

TEST_P(Example, RunsOnTheEmulatedMachine) {
  ASSERT_TRUE(testsupport::installed(testsupport::kAltairz80, "simh"));
  ASSERT_FALSE(built_.image.empty());
  MachineSetup setup;
  setup.cpu = GetParam().cpu;
  MachineRun r = testsupport::run_com(built_.image, setup);
  EXPECT_TRUE(r.warm_boot()) << r.log;
  EXPECT_EQ(r.console, GetParam().console);
}

// What a reader of romcv's records finds from the base on: the jump and the
// code where the image has them, then the data at the address that follows
// the code (the records never skip the filler byte the linker may leave
// between code and data).
Bytes memory_in_records(const BuiltProgram& p) {
  const uint16_t base = 0x100;
  uint16_t cend = p.symbols.at("_Cend_"), dorg = p.symbols.at("_Dorg_"), dend = p.symbols.at("_Dend_");
  EXPECT_LE(dend - base, static_cast<int>(p.image.size()));
  Bytes memory(p.image.begin(), p.image.begin() + (cend - base));
  memory.insert(memory.end(), p.image.begin() + (dorg - base), p.image.begin() + (dend - base));
  return memory;
}

TEST_P(Example, HexReadsBackAsTheImageThroughObjcopy) {
  ASSERT_TRUE(testsupport::installed(testsupport::kObjcopy, "binutils"));
  ASSERT_FALSE(built_.image.empty());
  EXPECT_EQ(testsupport::objcopy_read_hex(sb_, GetParam().sources.name + ".hex"), memory_in_records(built_));
}

TEST_P(Example, HexReadsBackAsTheImageThroughSrecCat) {
  ASSERT_TRUE(testsupport::installed(testsupport::kSrecCat, "srecord"));
  ASSERT_FALSE(built_.image.empty());
  EXPECT_EQ(testsupport::srec_cat_read_hex(sb_, GetParam().sources.name + ".hex", 0x100), memory_in_records(built_));
}

INSTANTIATE_TEST_SUITE_P(Bundled, Example, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace asm_proof
