// Console output of the runtime library on the emulated 8080: what each
// routine writes for a table of values, and that it keeps every register
// (the line after the output shows A, HL, DE and BC).
#include <gtest/gtest.h>

#include "tests/runtime/runtime_program.h"

namespace runtime_test {
namespace {

struct OutputRow {
  std::string label;
  std::string hl;       // the operand given in HL
  uint16_t hl_value;    // its value, kept by the routine (a label's: see hl_shown)
  std::string written;  // what the routine writes
  std::string a = "5AH";
  uint8_t a_value = 0x5A;
  std::string hl_shown = "";  // HL as printed when it is not hl_value, e.g. {LABEL}
};

CallTable output_table(const std::string& routine, const std::vector<OutputRow>& rows, const std::string& data = "") {
  CallTable t;
  t.routine = routine;
  t.after = "CALL SHOWALL";
  t.data = data;
  for (const OutputRow& r : rows)
    t.calls.push_back(
        {r.label, r.hl, "0D00EH", "0B00CH",
         r.written + "|" + hex4(r.a_value) + " " + (r.hl_shown.empty() ? hex4(r.hl_value) : r.hl_shown) + " D00E B00C",
         r.a});
  return t;
}

std::string imm(uint16_t v) { return "0" + hex4(v) + "H"; }
OutputRow number(const std::string& label, uint16_t v, const std::string& written) {
  return {label, imm(v), v, written};
}

struct OutputCase {
  std::string name;
  CallTable table;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class ConsoleOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ConsoleOutput, WritesTheTableTextAndKeepsEveryRegister) { expect_calls(GetParam().table); }

const OutputCase kOutput[] = {
    {"Putc", output_table("PUTC", {{"a letter", "1234H", 0x1234, "x", "'x'", 'x'},
                                   {"a blank", "0", 0, " ", "' '", ' '},
                                   {"a byte with the top bit", "0FFFFH", 0xFFFF, "\xC1", "0C1H", 0xC1}})},
    {"Puts", output_table("PUTS",
                          {{"the empty string", "EMPTY", 0, "", "5AH", 0x5A, "{EMPTY}"},
                           {"a sentence", "HELLO", 0, "Hello, world.", "5AH", 0x5A, "{HELLO}"},
                           {"stops at the first NUL", "TWO", 0, "one", "5AH", 0x5A, "{TWO}"}},
                          "EMPTY:: DB 0\nHELLO:: DB 'Hello, world.',0\nTWO::   DB 'one',0,'two',0\n")},
    {"Putu", output_table("PUTU", {number("zero", 0, "0"), number("one digit", 9, "9"), number("ten", 10, "10"),
                                   number("a hundred", 100, "100"), number("five digits", 12345, "12345"),
                                   number("32768 is unsigned", 0x8000, "32768"), number("65535", 0xFFFF, "65535")})},
    {"Putd",
     output_table("PUTD", {number("zero", 0, "0"), number("one", 1, "1"), number("minus one", 0xFFFF, "-1"),
                           number("minus ten", static_cast<uint16_t>(-10), "-10"), number("32767", 0x7FFF, "32767"),
                           number("-32767", 0x8001, "-32767"), number("-32768", 0x8000, "-32768")})},
    {"Puth",
     output_table("PUTH",
                  {number("zero", 0, "0000"), number("65535", 0xFFFF, "FFFF"),
                   number("each digit in its place", 0x1234, "1234"), number("letters in upper case", 0xABCD, "ABCD"),
                   number("the digits around 9 and A", 0x9A09, "9A09"), number("F0h", 0x00F0, "00F0")})},
};
INSTANTIATE_TEST_SUITE_P(Runtime, ConsoleOutput, ::testing::ValuesIn(kOutput),
                         [](const auto& info) { return info.param.name; });

// The line end breaks the printed line, so it is checked as a whole.
TEST(ConsoleOutputLineEnd, PutnlWritesCrLfAndKeepsEveryRegister) {
  CallTable t = output_table("PUTNL", {{"line end", "1234H", 0x1234, ""}});
  Program p;
  p.source = call_program(t);
  MachineRun r = build_and_run(p);
  EXPECT_TRUE(r.warm_boot()) << r.log;
  EXPECT_EQ(r.console, "\r\n|005A 1234 D00E B00C\r\n");
}

}  // namespace
}  // namespace runtime_test
