// The interactive option menu: option '?' reads one option line from
// standard input and carries it out before the rest of its own string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/romcv/fixture.h"

namespace romcv_test {
namespace {

struct MenuCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string output;
  int status;
  std::string hex;  // prog.hex afterwards; "-" when it must not exist
};

class Menu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(Menu, CarriesOutTheLineTyped) {
  const MenuCase& c = GetParam();
  Sandbox sb;
  write_prog(sb);
  RunResult r = sb.run_romcv(c.args, c.input);
  EXPECT_EQ(r.output, c.output);
  EXPECT_EQ(r.status, c.status);
  if (c.hex == "-") {
    EXPECT_FALSE(sb.exists("prog.hex"));
  } else {
    ASSERT_TRUE(sb.exists("prog.hex"));
    EXPECT_EQ(testsupport::to_string(sb.read("prog.hex")), c.hex);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Menu,
    ::testing::Values(
        MenuCase{"EndOfInput", {"prog.com", "-?"}, "", kMenu + kProgSummary, 0, kProgHex},
        MenuCase{"EmptyLine", {"prog.com", "-?"}, "\n", kMenu + kProgSummary, 0, kProgHex},
        MenuCase{"BeforeTheImage", {"-?", "prog.com"}, "l\n", kMenu + kProgSummary, 0, kProgHexLower},
        MenuCase{"SeveralLettersWithBlanks",
                 {"prog.com", "-?"},
                 "b0 s\n",
                 kMenu + summary(0, 0x103, 0x110, 0x110, 0x118) + "romcv: image file too short!\n",
                 1,
                 // Base 0: the jump goes out at 0, the code lies beyond the image's end.
                 ": 03 0000 00 C3 03 01 36\r\n"},
        MenuCase{"NestedMenu", {"prog.com", "-?"}, "?\nl\n", kMenu + kMenu + kProgSummary, 0, kProgHexLower},
        MenuCase{"RestOfStringAfterTheMenu", {"prog.com", "-?s"}, "l\n", kMenu + kProgSummary, 0, kProgHexLowerSpaced},
        MenuCase{"LaterBaseWins", {"prog.com", "-?b100"}, "b0\n", kMenu + kProgSummary, 0, kProgHex},
        MenuCase{"UnknownLetter", {"prog.com", "-?"}, "q\n", kMenu + kInvalid + kProgSummary, 0, kProgHex},
        MenuCase{"Exit", {"prog.com", "-?l"}, "x\n", kMenu, 0, "-"},
        MenuCase{"StandardOutput", {"prog.com", "-?"}, ".\n", kMenu + kProgSummary + kProgHex, 0, "-"},
        MenuCase{"ListingName", {"-?", "prog.com"}, "tprog.sym-l\n", kMenu + kProgSummary, 0, kProgHexLower},
        // The text input rules: CR and NUL dropped, bytes reduced to 7 bits
        // (0xEC is an l), Ctrl-Z ends the input for every later menu too.
        MenuCase{"CarriageReturnAndNulDropped",
                 {"prog.com", "-?"},
                 std::string("\0l\r\n", 4),
                 kMenu + kProgSummary,
                 0,
                 kProgHexLower},
        MenuCase{"SevenBits", {"prog.com", "-?"}, "\xEC\n", kMenu + kProgSummary, 0, kProgHexLower},
        MenuCase{
            "CtrlZEndsTheInput", {"prog.com", "-??"}, "l\x1As\ns\n", kMenu + kMenu + kProgSummary, 0, kProgHexLower},
        MenuCase{"LineWithoutNewline", {"prog.com", "-?"}, "s", kMenu + kProgSummary, 0, kProgHexSpaced},
        // A line is taken whole, however long.
        MenuCase{"LongLine", {"prog.com", "-?"}, std::string(40, ' ') + "l\n", kMenu + kProgSummary, 0, kProgHexLower}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace romcv_test
