// The 16-bit arithmetic of the runtime library on the emulated 8080: each
// routine called with a table of operands, edge values included; the line
// printed after each call shows HL, DE and BC, so that what a routine must
// keep is checked with what it computes.
#include <gtest/gtest.h>

#include "tests/runtime/runtime_program.h"

namespace runtime_test {
namespace {

// No row uses this value as an operand or a result, so an operand or result left in BC shows up in
// the last column. Its two bytes differ, so a swap of B and C shows as well.
constexpr uint16_t kBc = 0xB00C;  // BC at every call: every routine keeps it

// The leading 0 is needed because an assembler number must start with a decimal digit: FFFFH alone
// would read as a name, while 0FFFFH is 65535.
std::string imm(uint16_t v) { return "0" + hex4(v) + "H"; }
// Wraps an int modulo 65536 and does not change its sign: neg(-3) is FFFDh, but neg(3) would stay
// 3. Callers write the minus themselves.
uint16_t neg(int v) { return static_cast<uint16_t>(v); }

// HL op DE -> HL, DE kept; or, for the dividers, DE = the remainder.
struct Row {
  // Ends up in an assembler comment line of the generated program and in the failure message, so
  // it must not contain a line break.
  std::string label;
  // The operands as loaded before the call, and HL as expected after it.
  uint16_t hl, de, result;
  // An int, because all 65536 register values are possible remainders and -1 has to lie outside
  // them. A negative remainder must therefore go through neg: neg(-1) is 65535 and is checked as
  // FFFF, while a bare -1 would mean that DE keeps the operand.
  int remainder = -1;  // DE after the call, when the routine returns it there
};

// Turns rows into calls with the text each should print. "3 times 7" expects "|0015 0007 B00C",
// with DE kept, and "7 by 2" for UDIV expects "|0003 0001 B00C", with DE now the remainder.
CallTable table(const std::string& routine, const std::vector<Row>& rows) {
  CallTable t;
  t.routine = routine;
  for (const Row& r : rows) {
    // The test is for below zero, not for zero, since 0 is a real remainder: "0 by 5" must find
    // 0000 in DE, not the divisor 0005.
    uint16_t de = r.remainder < 0 ? r.de : static_cast<uint16_t>(r.remainder);
    // Nothing stands before the bar because these routines write nothing themselves; stray console
    // output would land there and fail the comparison.
    t.calls.push_back(
        {r.label, imm(r.hl), imm(r.de), imm(kBc), "|" + hex4(r.result) + " " + hex4(de) + " " + hex4(kBc)});
  }
  return t;
}

// One routine with its whole table makes one test.
struct ArithmeticCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique within its instantiation.
  std::string name;
  CallTable table;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of ArithmeticCase;
// without it a parameter would be printed as raw bytes.
void PrintTo(const ArithmeticCase& c, std::ostream* os) { *os << c.name; }

// Holds no state; the Runtime and the Compare instantiation below both run through it.
class Arithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

// The table becomes a single program that is assembled, linked and run once, so a routine that
// hangs or crashes on one row also fails the rows after it.
TEST_P(Arithmetic, GivesTheTableResultsAndKeepsTheOtherRegisters) { expect_calls(GetParam().table); }

// Results are taken modulo 65536: 1234h times 10h is 12340h, which leaves 2340h. Signed division
// truncates towards zero and the remainder takes the dividend's sign, so -7 by 2 gives -3 and -1.
// Division by 0 has a fixed result too: the remainder is the dividend, and the quotient is FFFFh,
// or 1 for a negative dividend in SDIV. UREM and SREM rows give no remainder field, since their
// result is in HL and DE must keep the divisor. Shift counts use all 16 bits: from 16 up the
// result is 0, or FFFFh when SRSHIFT shifts a negative value.
const ArithmeticCase kArithmetic[] = {
    {"Mul", table("MUL", {{"zero times zero", 0, 0, 0},
                          {"zero times 65535", 0, 0xFFFF, 0},
                          {"one times 65535", 1, 0xFFFF, 0xFFFF},
                          {"3 times 7", 3, 7, 21},
                          {"300 times 200", 300, 200, 60000},
                          {"181 squared", 181, 181, 32761},
                          {"65535 squared wraps to 1", 0xFFFF, 0xFFFF, 1},
                          {"256 squared wraps to 0", 256, 256, 0},
                          {"-32768 times 2 wraps to 0", 0x8000, 2, 0},
                          {"-3 times 7", neg(-3), 7, neg(-21)},
                          {"-32768 times -1", 0x8000, 0xFFFF, 0x8000},
                          {"1234h times 10h", 0x1234, 0x10, 0x2340}})},
    {"Udiv", table("UDIV", {{"7 by 2", 7, 2, 3, 1},
                            {"0 by 5", 0, 5, 0, 0},
                            {"65535 by 1", 0xFFFF, 1, 0xFFFF, 0},
                            {"65535 by 65535", 0xFFFF, 0xFFFF, 1, 0},
                            {"65534 by 65535", 0xFFFE, 0xFFFF, 0, 0xFFFE},
                            {"65535 by 2", 0xFFFF, 2, 0x7FFF, 1},
                            {"65535 by 40000", 0xFFFF, 40000, 1, 25535},
                            {"1 by 65535", 1, 0xFFFF, 0, 1},
                            {"60000 by 300", 60000, 300, 200, 0},
                            {"32768 by 10", 0x8000, 10, 3276, 8},
                            {"5 by 0", 5, 0, 0xFFFF, 5},
                            {"0 by 0", 0, 0, 0xFFFF, 0},
                            {"65535 by 0", 0xFFFF, 0, 0xFFFF, 0xFFFF}})},
    {"Urem", table("UREM", {{"7 mod 2", 7, 2, 1},
                            {"65535 mod 10", 0xFFFF, 10, 5},
                            {"12345 mod 100", 12345, 100, 45},
                            {"0 mod 1", 0, 1, 0},
                            {"65535 mod 65535", 0xFFFF, 0xFFFF, 0},
                            {"3 mod 65535", 3, 0xFFFF, 3},
                            {"5 mod 0", 5, 0, 5},
                            {"65535 mod 0", 0xFFFF, 0, 0xFFFF}})},
    {"Sdiv", table("SDIV", {{"7 by 2", 7, 2, 3, 1},
                            {"-7 by 2", neg(-7), 2, neg(-3), neg(-1)},
                            {"7 by -2", 7, neg(-2), neg(-3), 1},
                            {"-7 by -2", neg(-7), neg(-2), 3, neg(-1)},
                            {"-1 by 2", neg(-1), 2, 0, neg(-1)},
                            {"0 by -5", 0, neg(-5), 0, 0},
                            {"-32768 by 1", 0x8000, 1, 0x8000, 0},
                            {"-32768 by -1 wraps", 0x8000, neg(-1), 0x8000, 0},
                            {"32767 by -1", 0x7FFF, neg(-1), neg(-32767), 0},
                            {"-32768 by 32767", 0x8000, 0x7FFF, neg(-1), neg(-1)},
                            {"-32768 by -32768", 0x8000, 0x8000, 1, 0},
                            {"5 by 0", 5, 0, neg(-1), 5},
                            {"0 by 0", 0, 0, neg(-1), 0},
                            {"-5 by 0", neg(-5), 0, 1, neg(-5)},
                            {"-32768 by 0", 0x8000, 0, 1, 0x8000}})},
    {"Srem", table("SREM", {{"-7 rem 2", neg(-7), 2, neg(-1)},
                            {"7 rem -2", 7, neg(-2), 1},
                            {"-32768 rem -1", 0x8000, neg(-1), 0},
                            {"-32768 rem 10", 0x8000, 10, neg(-8)},
                            {"32767 rem 10", 0x7FFF, 10, 7},
                            {"5 rem 0", 5, 0, 5},
                            {"-5 rem 0", neg(-5), 0, neg(-5)}})},
    {"Lshift", table("LSHIFT", {{"by 0", 0x1234, 0, 0x1234},
                                {"1 by 15", 1, 15, 0x8000},
                                {"1 by 16", 1, 16, 0},
                                {"65535 by 1", 0xFFFF, 1, 0xFFFE},
                                {"65535 by 15", 0xFFFF, 15, 0x8000},
                                {"1234h by 4", 0x1234, 4, 0x2340},
                                {"ABCDh by 8", 0xABCD, 8, 0xCD00},
                                {"by 256: only DE's low byte would be 0", 0xFFFF, 0x100, 0},
                                {"by 65535", 0xFFFF, 0xFFFF, 0}})},
    {"Urshift", table("URSHIFT", {{"by 0", 0x8421, 0, 0x8421},
                                  {"32768 by 15", 0x8000, 15, 1},
                                  {"32768 by 16", 0x8000, 16, 0},
                                  {"65535 by 1", 0xFFFF, 1, 0x7FFF},
                                  {"1234h by 4", 0x1234, 4, 0x0123},
                                  {"ABCDh by 8", 0xABCD, 8, 0x00AB},
                                  {"by 256", 0xFFFF, 0x100, 0},
                                  {"by 65535", 0xFFFF, 0xFFFF, 0}})},
    {"Srshift", table("SRSHIFT", {{"by 0", 0x8421, 0, 0x8421},
                                  {"-32768 by 1", 0x8000, 1, 0xC000},
                                  {"-32768 by 15", 0x8000, 15, 0xFFFF},
                                  {"-32768 by 16", 0x8000, 16, 0xFFFF},
                                  {"-1 by 1", 0xFFFF, 1, 0xFFFF},
                                  {"32767 by 15", 0x7FFF, 15, 0},
                                  {"32767 by 16", 0x7FFF, 16, 0},
                                  {"1234h by 4", 0x1234, 4, 0x0123},
                                  {"F234h by 4", 0xF234, 4, 0xFF23},
                                  {"-32768 by 256", 0x8000, 0x100, 0xFFFF},
                                  {"1 by 65535", 1, 0xFFFF, 0}})},
};
// The lambda replaces GoogleTest's running index with the case name, so a test can be picked by
// routine.
INSTANTIATE_TEST_SUITE_P(Runtime, Arithmetic, ::testing::ValuesIn(kArithmetic),
                         [](const auto& info) { return info.param.name; });

// HL against DE: the flags, and all three pairs kept.
struct CompareRow {
  std::string label;
  // The order matters: the flags describe HL relative to DE, so swapping the operands turns "-C"
  // into "--".
  uint16_t hl, de;
  // "Z-" means equal, "-C" HL below DE and "--" HL above DE. Z and C together are not expected in
  // either table, as equal values are not below each other.
  std::string flags;  // Z or -, then C or -
};

// Unlike table, it expects both operands back unchanged, after the flags: UCMP on 0 and 1 must
// print "|-C 0000 0001 B00C".
CallTable compare_table(const std::string& routine, const std::vector<CompareRow>& rows) {
  CallTable t;
  t.routine = routine;
  // Must come straight after the routine, before anything that changes the flags. The CALL
  // instruction itself leaves them alone on the 8080.
  t.after = "CALL SHOWFLG";
  for (const CompareRow& r : rows)
    t.calls.push_back({r.label, imm(r.hl), imm(r.de), imm(kBc),
                       "|" + r.flags + " " + hex4(r.hl) + " " + hex4(r.de) + " " + hex4(kBc)});
  return t;
}

// A second instantiation of the same test, with its own prefix. The pair 8000h and 7FFFh tells the
// two routines apart: unsigned it is 32768 above 32767, signed it is -32768 below 32767. The
// "decide" rows catch a routine that compares only one byte or weighs the low byte first: 1300h is
// above 12FFh although 00h is below FFh.
INSTANTIATE_TEST_SUITE_P(
    Compare, Arithmetic,
    ::testing::Values(ArithmeticCase{"Ucmp", compare_table("UCMP", {{"0 with 0", 0, 0, "Z-"},
                                                                    {"0 with 1", 0, 1, "-C"},
                                                                    {"1 with 0", 1, 0, "--"},
                                                                    {"65535 with 0", 0xFFFF, 0, "--"},
                                                                    {"0 with 65535", 0, 0xFFFF, "-C"},
                                                                    {"65535 with 65535", 0xFFFF, 0xFFFF, "Z-"},
                                                                    {"32768 with 32767", 0x8000, 0x7FFF, "--"},
                                                                    {"low bytes decide", 0x1234, 0x1235, "-C"},
                                                                    {"high bytes decide", 0x1300, 0x12FF, "--"}})},
                      ArithmeticCase{"Scmp", compare_table("SCMP", {{"0 with 0", 0, 0, "Z-"},
                                                                    {"-1 with 0", 0xFFFF, 0, "-C"},
                                                                    {"0 with -1", 0, 0xFFFF, "--"},
                                                                    {"-32768 with 32767", 0x8000, 0x7FFF, "-C"},
                                                                    {"32767 with -32768", 0x7FFF, 0x8000, "--"},
                                                                    {"-32768 with -32768", 0x8000, 0x8000, "Z-"},
                                                                    {"-2 with -1", 0xFFFE, 0xFFFF, "-C"},
                                                                    {"-32768 with -1", 0x8000, 0xFFFF, "-C"},
                                                                    {"-1 with -32768", 0xFFFF, 0x8000, "--"},
                                                                    {"1 with 2", 1, 2, "-C"},
                                                                    {"low bytes decide", 0x1235, 0x1234, "--"}})}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace runtime_test
