// Memory blocks and strings on the emulated 8080. Before each call BUF (in
// tests/runtime/show.asm) holds 'ABCDEFGHIJKLMNOP'; the line after the call
// shows BUF, or the flags, and HL, DE and BC ({NAME} is NAME's address).
#include <gtest/gtest.h>

#include "tests/runtime/runtime_program.h"

namespace runtime_test {
namespace {

// Must be defined before kMemory, whose initializer copies it through memory_table; strings in one
// source file are constructed in order. The double colon makes a label public, so that the symbol
// listing has an address for {NAME}. LASTA differs from BUF's contents only in its last byte, and
// SABC and SABC2 hold equal text at different addresses, so that STRCMP cannot pass by comparing
// pointers.
const std::string kData =
    "LOWER:: DB 'abcdefghijklmnop'\n"
    "SAME::  DB 'ABCDEFGHIJKLMNOP'\n"
    "LASTA:: DB 'ABCDEFGHIJKLMNOA'\n"
    "BBCD::  DB 'BBCD'\n"
    "ABCX::  DB 'ABCX'\n"
    "TOP::   DB 80H,0\n"
    "EMPTY:: DB 0\n"
    "SA::    DB 'A',0\n"
    "SAB::   DB 'AB',0\n"
    "SABC::  DB 'ABC',0\n"
    "SABC2:: DB 'ABC',0\n"
    "SABD::  DB 'ABD',0\n"
    "XYZ::   DB 'xyz',0\n"
    "TWO::   DB 'one',0,'two',0\n";

// Takes finished calls rather than rows of numbers, because operands here are mostly labels whose
// addresses are known only after the link. The same data goes into each program, whether its calls
// use it or not.
CallTable memory_table(const std::string& routine, const std::string& after, const std::vector<Call>& calls) {
  CallTable t;
  t.routine = routine;
  // Chosen by where the routine leaves its result: SHOWBUF for changed memory, SHOWFLG for a
  // comparison, SHOWREG for a length in HL.
  t.after = after;
  t.data = kData;
  t.calls = calls;
  return t;
}

struct MemoryCase {
  // Used as the test name's suffix, so letters, digits and underscores only.
  std::string name;
  CallTable table;
};
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class Memory : public ::testing::TestWithParam<MemoryCase> {};

// The rows of a table share one run, but BUF is refilled before each call, so no row depends on
// what an earlier one wrote.
TEST_P(Memory, GivesTheTableResultsAndKeepsTheOtherRegisters) { expect_calls(GetParam().table); }

// In the expected text a dot stands for a NUL byte and the registers are in hex, so a count of 16
// shows as 0010. The overlap rows need a copy that picks its direction. Five bytes from BUF to
// BUF+2 must give ABABCDEHIJ; copying upwards would read bytes already overwritten and give
// ABABABAHIJ. From BUF+2 to BUF the result must be CDEFGFGH, where copying downwards would give
// GFGFGFGH. In "only E counts", DE is FF7Ah: the fill byte is 7Ah, the letter z, and D must still
// come back as FF.
const MemoryCase kMemory[] = {
    {"Memcpy",
     memory_table("MEMCPY", "CALL SHOWBUF",
                  {{"count 0 copies nothing", "BUF", "LOWER", "0", "|ABCDEFGHIJKLMNOP {BUF} {LOWER} 0000"},
                   {"three bytes inside", "BUF+1", "LOWER", "3", "|AabcEFGHIJKLMNOP {BUF+1} {LOWER} 0003"},
                   {"one byte", "BUF+15", "LOWER", "1", "|ABCDEFGHIJKLMNOa {BUF+15} {LOWER} 0001"},
                   {"the whole block", "BUF", "LOWER", "16", "|abcdefghijklmnop {BUF} {LOWER} 0010"},
                   {"overlapping, destination above", "BUF+2", "BUF", "5", "|ABABCDEHIJKLMNOP {BUF+2} {BUF} 0005"},
                   {"overlapping, destination below", "BUF", "BUF+2", "5", "|CDEFGFGHIJKLMNOP {BUF} {BUF+2} 0005"},
                   {"onto itself", "BUF", "BUF", "16", "|ABCDEFGHIJKLMNOP {BUF} {BUF} 0010"}})},
    {"Memset", memory_table("MEMSET", "CALL SHOWBUF",
                            {{"count 0 fills nothing", "BUF", "'*'", "0", "|ABCDEFGHIJKLMNOP {BUF} 002A 0000"},
                             {"four bytes inside", "BUF+3", "'*'", "4", "|ABC****HIJKLMNOP {BUF+3} 002A 0004"},
                             {"zeros", "BUF", "0", "2", "|..CDEFGHIJKLMNOP {BUF} 0000 0002"},
                             {"only E counts", "BUF", "0FF7AH", "16", "|zzzzzzzzzzzzzzzz {BUF} FF7A 0010"}})},
    {"Memcmp", memory_table("MEMCMP", "CALL SHOWFLG",
                            {{"equal blocks", "BUF", "SAME", "16", "|Z- {BUF} {SAME} 0010"},
                             {"count 0 is equal", "BUF", "LOWER", "0", "|Z- {BUF} {LOWER} 0000"},
                             {"the last byte is higher at HL", "BUF", "LASTA", "16", "|-- {BUF} {LASTA} 0010"},
                             {"the first byte is lower at HL", "BUF", "BBCD", "4", "|-C {BUF} {BBCD} 0004"},
                             {"a difference past the count", "BUF", "ABCX", "3", "|Z- {BUF} {ABCX} 0003"},
                             {"the difference within the count", "BUF", "ABCX", "4", "|-C {BUF} {ABCX} 0004"},
                             {"bytes are unsigned: 41h below 80h", "BUF", "TOP", "1", "|-C {BUF} {TOP} 0001"},
                             {"bytes are unsigned: 80h above 41h", "TOP", "BUF", "1", "|-- {TOP} {BUF} 0001"}})},
    {"Strcmp", memory_table("STRCMP", "CALL SHOWFLG",
                            {{"equal strings", "SABC", "SABC2", "0B00CH", "|Z- {SABC} {SABC2} B00C"},
                             {"two empty strings", "EMPTY", "EMPTY", "0B00CH", "|Z- {EMPTY} {EMPTY} B00C"},
                             {"empty below one character", "EMPTY", "SA", "0B00CH", "|-C {EMPTY} {SA} B00C"},
                             {"a beginning is below", "SAB", "SABC", "0B00CH", "|-C {SAB} {SABC} B00C"},
                             {"the longer is above", "SABC", "SAB", "0B00CH", "|-- {SABC} {SAB} B00C"},
                             {"the last character decides", "SABD", "SABC", "0B00CH", "|-- {SABD} {SABC} B00C"},
                             {"characters are unsigned", "TOP", "SA", "0B00CH", "|-- {TOP} {SA} B00C"}})},
    {"Strcpy",
     memory_table("STRCPY", "CALL SHOWBUF",
                  {{"a string with its NUL", "BUF", "XYZ", "0B00CH", "|xyz.EFGHIJKLMNOP {BUF} {XYZ} B00C"},
                   {"the empty string", "BUF+2", "EMPTY", "0B00CH", "|AB.DEFGHIJKLMNOP {BUF+2} {EMPTY} B00C"},
                   {"up to the first NUL", "BUF+8", "TWO", "0B00CH", "|ABCDEFGHone.MNOP {BUF+8} {TWO} B00C"}})},
    {"Strlen", memory_table("STRLEN", "CALL SHOWREG",
                            {{"the empty string", "EMPTY", "0D00EH", "0B00CH", "|0000 D00E B00C"},
                             {"three characters", "SABC", "0D00EH", "0B00CH", "|0003 D00E B00C"},
                             {"up to the first NUL", "TWO", "0D00EH", "0B00CH", "|0003 D00E B00C"},
                             {"sixteen", "BUF", "0D00EH", "0B00CH", "|0010 D00E B00C"}})},
};
// Gives names such as Runtime/Memory.GivesTheTableResultsAndKeepsTheOtherRegisters/Memcpy.
INSTANTIATE_TEST_SUITE_P(Runtime, Memory, ::testing::ValuesIn(kMemory),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace runtime_test
