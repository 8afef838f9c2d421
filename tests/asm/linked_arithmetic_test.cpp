// One expression, one value: a word computed by the assembler from an
// absolute address equals the word the linker finishes from a relocatable
// label and from an external at that address, whatever the address. The
// expected word is the unsigned 16-bit arithmetic of the expression, worked
// out here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/asm/zlas_run.h"

namespace {

struct Operation {
  const char* name;
  const char* form;  // the expression, START standing for the address
  std::function<uint16_t(uint16_t)> value;
};

// clang-format off
const Operation kOperations[] = {
    {"Div2",        "START/2",        [](uint16_t v) { return static_cast<uint16_t>(v / 2); }},
    {"Div16",       "START/16",       [](uint16_t v) { return static_cast<uint16_t>(v / 16); }},
    {"Div256",      "START/256",      [](uint16_t v) { return static_cast<uint16_t>(v / 256); }},
    {"Div8000h",    "START/8000H",    [](uint16_t v) { return static_cast<uint16_t>(v / 0x8000); }},
    {"Div1",        "START/1",        [](uint16_t v) { return v; }},
    {"Mod8",        "START MOD 8",    [](uint16_t v) { return static_cast<uint16_t>(v % 8); }},
    {"Mod100h",     "START MOD 100H", [](uint16_t v) { return static_cast<uint16_t>(v % 0x100); }},
    {"Mod1",        "START MOD 1",    [](uint16_t) { return uint16_t{0}; }},
    {"Shr1",        "START SHR 1",    [](uint16_t v) { return static_cast<uint16_t>(v >> 1); }},
    {"Shr8",        "START SHR 8",    [](uint16_t v) { return static_cast<uint16_t>(v >> 8); }},
    {"Shr9",        "START SHR 9",    [](uint16_t v) { return static_cast<uint16_t>(v >> 9); }},
    {"Shr15",       "START SHR 15",   [](uint16_t v) { return static_cast<uint16_t>(v >> 15); }},
    {"Shr16",       "START SHR 16",   [](uint16_t) { return uint16_t{0}; }},
    {"Shr0",        "START SHR 0",    [](uint16_t v) { return v; }},
    {"Shl3",        "START SHL 3",    [](uint16_t v) { return static_cast<uint16_t>(v << 3); }},
    {"Shl16",       "START SHL 16",   [](uint16_t) { return uint16_t{0}; }},
    {"Shl256",      "START SHL 256",  [](uint16_t) { return uint16_t{0}; }},
    {"High",        "HIGH START",     [](uint16_t v) { return static_cast<uint16_t>(v >> 8); }},
    {"Low",         "LOW START",      [](uint16_t v) { return static_cast<uint16_t>(v & 0xFF); }},
    {"Times3",      "START*3",        [](uint16_t v) { return static_cast<uint16_t>(v * 3u); }},
    {"Negative",    "-START",         [](uint16_t v) { return static_cast<uint16_t>(0x10000u - v); }},
    {"Not",         "NOT START",      [](uint16_t v) { return static_cast<uint16_t>(~v); }},
    {"MaskedHalf",  "(START AND 0FFF0H)/2 + 1", [](uint16_t v) { return static_cast<uint16_t>((v & 0xFFF0) / 2 + 1); }},
    {"DivOfDiv",    "START/2/4",      [](uint16_t v) { return static_cast<uint16_t>(v / 2 / 4); }},
};
// clang-format on

const uint16_t kBases[] = {0x100, 0x9000};

std::string hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04XH", v);
  return text;
}

// Links `objects` with code at `base` into a bare image; its first word.
uint16_t first_word(const testsupport::Sandbox& sb, const std::vector<std::string>& objects, uint16_t base) {
  std::vector<std::string> args{"-b", hex4(base).substr(0, 4), "-c", hex4(base).substr(0, 4), "-o", "image.bin"};
  args.insert(args.end(), objects.begin(), objects.end());
  const testsupport::RunResult r = sb.run_linker(args);
  EXPECT_EQ(r.status, 0) << r.output << r.errors;
  const testsupport::Bytes image = sb.exists("image.bin") ? sb.read("image.bin") : testsupport::Bytes{};
  if (image.size() < 2) {
    ADD_FAILURE() << "no image";
    return 0;
  }
  return static_cast<uint16_t>(image[0] | (image[1] << 8));
}

void assemble_to(const testsupport::Sandbox& sb, const std::string& name, const std::string& source) {
  sb.write(name + ".asm", source);
  const zlastest::ZlasRun run = zlastest::run_zlas(sb, {name + ".asm"});
  ASSERT_EQ(run.status, 0) << source << run.err;
  ASSERT_EQ(run.err, "");
}

class LinkedArithmetic : public testing::TestWithParam<std::tuple<Operation, uint16_t>> {};

// START lies 2 bytes into the code in each form, at base + 2.
TEST_P(LinkedArithmetic, EveryFormGivesTheUnsignedWord) {
  const auto& [op, base] = GetParam();
  const uint16_t start = static_cast<uint16_t>(base + 2);
  const uint16_t expected = op.value(start);
  testsupport::Sandbox sb;

  assemble_to(sb, "abs", "START EQU " + hex4(start) + "\n DW " + std::string(op.form) + "\n DB 0\n");
  assemble_to(sb, "rel", " DW " + std::string(op.form) + "\nSTART: DB 0\n");
  assemble_to(sb, "ext", " EXTRN START\n DW " + std::string(op.form) + "\n");
  assemble_to(sb, "def", "START:: DB 0\n");

  EXPECT_EQ(first_word(sb, {"abs.o"}, base), expected) << "absolute";
  EXPECT_EQ(first_word(sb, {"rel.o"}, base), expected) << "relocatable label";
  EXPECT_EQ(first_word(sb, {"ext.o", "def.o"}, base), expected) << "external";
}

INSTANTIATE_TEST_SUITE_P(Operations, LinkedArithmetic,
                         testing::Combine(testing::ValuesIn(kOperations), testing::ValuesIn(kBases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_at_" +
                                  hex4(std::get<1>(info.param)).substr(0, 4);
                         });

// A name whose value the linker finishes, read after plain operands, under a
// unary plus and by TYPE: HALF is START/2 with START the byte after the
// three bytes of this code, so at 100H the word is 1 + 3 * 81H = 184H and
// the byte is 6 + 80H (TYPE of a value the linker finishes).
TEST(LinkedArithmeticNames, ANameHoldingATreeAfterPlainOperands) {
  testsupport::Sandbox sb;
  assemble_to(sb, "ext", " EXTRN START\nHALF EQU START/2\n DW 1+HALF+(+HALF)+HALF\n DB 2*3+TYPE HALF\n");
  assemble_to(sb, "def", "START:: DB 0\n");
  const testsupport::RunResult r = sb.run_linker({"-b", "0100", "-c", "0100", "-o", "image.bin", "ext.o", "def.o"});
  ASSERT_EQ(r.status, 0) << r.output << r.errors;
  EXPECT_EQ(sb.read("image.bin"), (testsupport::Bytes{0x84, 0x01, 0x86, 0x00}));
}

// Where the linker's signed operators give no form of the unsigned result,
// the statement is refused, naming the operator.
struct Refusal {
  const char* name;
  const char* source;
  const char* message;
};

// clang-format off
const Refusal kRefusals[] = {
    {"DivisionByThree", " EXTRN x\n DW x/3\n",
     "t.asm:2:2: error: '/' by 3 of a value the linker finishes: the linker divides signed, and only a power of two "
     "gives the unsigned result\n"},
    {"RemainderBySeven", "here: LXI H,here MOD 7\n",
     "t.asm:1:7: error: 'MOD' by 7 of a value the linker finishes: the linker divides signed, and only a power of two "
     "gives the unsigned result\n"},
    {"DivisorOfTheLinker", " EXTRN x,y\n DW 100H/y\n",
     "t.asm:2:2: error: '/' of a value the linker finishes needs a constant divisor\n"},
    {"CountOfTheLinker", " EXTRN x\n DB 1 SHR x\n",
     "t.asm:2:2: error: 'SHR' of a value the linker finishes needs a constant count\n"},
    {"DivisionByZero", " EXTRN x\n DW x/0\n", "t.asm:2:2: error: division by zero\n"},
};
// clang-format on

class LinkedArithmeticRefused : public testing::TestWithParam<Refusal> {};

TEST_P(LinkedArithmeticRefused, NamesTheOperator) {
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  const testsupport::Bytes made = zlastest::assemble(sb, GetParam().source, &run);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, GetParam().message);
  EXPECT_TRUE(made.empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, LinkedArithmeticRefused, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
