// Symbols keep the spelling they were first declared or defined with,
// whatever its length: a name of up to 15 characters and a longer one are
// held differently, and both must come out as written in the listing, the
// messages and the object's records, and be found in any letter case.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/asm/zlas_run.h"

namespace {

using testsupport::Bytes;

// The listing's symbol lines: each begins with the name, padded to 17
// columns, then the value in four hex digits.
std::vector<std::string> symbol_lines(const std::string& listing) {
  std::vector<std::string> lines;
  const size_t table = listing.rfind("Symbols");
  size_t start = listing.find('\n', table);
  while (start != std::string::npos && start + 1 < listing.size()) {
    const size_t end = listing.find('\n', start + 1);
    lines.push_back(listing.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
    start = end;
  }
  return lines;
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

TEST(SymbolNames, EveryLengthKeepsTheSpellingItWasDefinedWith) {
  testsupport::Sandbox sb;
  const std::string longest(1000, 'Q');
  const std::string source =
      // Referred to first, in other letter cases, before the definitions.
      "\tdw\tfifteen_chars_x,Sixteen_Chars_XY,averylonglabelname_0123456789," + std::string(1000, 'q') +
      "\n"
      "FIFTEEN_CHARS_X\tequ\t1\n"
      "SIXTEEN_CHARS_XY\tequ\t2\n"
      "AVeryLongLabelName_0123456789:\tequ\t1234h\n" +
      longest + "\tequ\t0BEEFh\n";
  zlastest::ZlasRun run;
  const Bytes object = zlastest::assemble(sb, source, &run, {"--z80", "--style", "relocating", "-l"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_FALSE(object.empty());
  const testsupport::RunResult linked = sb.run_linker({"-o", "t.bin", "t.o"});
  ASSERT_EQ(linked.status, 0) << linked.output;
  EXPECT_EQ(sb.read("t.bin"), (Bytes{0x01, 0x00, 0x02, 0x00, 0x34, 0x12, 0xEF, 0xBE}));

  const std::vector<std::string> lines = symbol_lines(testsupport::to_string(sb.read("t.lst")));
  EXPECT_TRUE(has_line_starting(lines, "FIFTEEN_CHARS_X  0001 "));
  EXPECT_TRUE(has_line_starting(lines, "SIXTEEN_CHARS_XY 0002 "));
  EXPECT_TRUE(has_line_starting(lines, "AVeryLongLabelName_01234567891234 "));
  EXPECT_TRUE(has_line_starting(lines, longest + "BEEF "));
  EXPECT_FALSE(has_line_starting(lines, "fifteen_chars_x"));
  EXPECT_FALSE(has_line_starting(lines, "averylonglabelname"));
  EXPECT_FALSE(has_line_starting(lines, "qqq"));
}

// Names that differ in letter case are two symbols in the Zilog family, a
// long one as a short one.
TEST(SymbolNames, LetterCaseTellsNamesApartInTheZilogFamily) {
  testsupport::Sandbox sb;
  const std::string source =
      "\tdw\tLongNameInZilogStyle,longnameinzilogstyle,Short,short\n"
      "LongNameInZilogStyle\tequ\t1\n"
      "longnameinzilogstyle\tequ\t2\n"
      "Short\tequ\t3\n"
      "short\tequ\t4\n";
  zlastest::ZlasRun run;
  const Bytes object = zlastest::assemble(sb, source, &run, {"--z80", "--style", "zilog"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const testsupport::RunResult linked = sb.run_linker({"-o", "t.bin", "t.o"});
  ASSERT_EQ(linked.status, 0) << linked.output;
  EXPECT_EQ(sb.read("t.bin"), (Bytes{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00}));
}

// A table made for a few lines that is given a thousand names (by an
// expansion) grows its index several times over: every name, short or
// long, is still found, in any letter case.
TEST(SymbolNames, ManyNamesFromFewLinesAreAllFound) {
  testsupport::Sandbox sb;
  std::string names, sum;
  for (int k = 0; k < 1000; ++k) {
    const std::string name = k < 500 ? "n" + std::to_string(k) : "LongNameNumber_0123456789_" + std::to_string(k);
    names += (k ? "," : "") + name;
    std::string upper;
    for (const char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    sum += (k ? "+" : "") + (k % 2 ? upper : name);
  }
  const std::string source = "\tirp\tname,<" + names + ">\nname\tequ\t1\n\tendm\n\tdw\t" + sum + "\n";
  zlastest::ZlasRun run;
  const Bytes object = zlastest::assemble(sb, source, &run, {"--z80", "--style", "relocating"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const testsupport::RunResult linked = sb.run_linker({"-o", "t.bin", "t.o"});
  ASSERT_EQ(linked.status, 0) << linked.output;
  EXPECT_EQ(sb.read("t.bin"), (Bytes{0xE8, 0x03}));
}

struct Case {
  const char* name;
  const char* source;
  const char* messages;
  int status;
};

class LongNameMessages : public testing::TestWithParam<Case> {};

TEST_P(LongNameMessages, QuoteTheNameAsWritten) {
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  zlastest::assemble(sb, GetParam().source, &run);
  EXPECT_EQ(run.err, GetParam().messages);
  EXPECT_EQ(run.status, GetParam().status);
}

const Case kCases[] = {
    {"PublicNeverDefined", " PUBLIC NeverDefinedLongPublicName\n",
     "t.asm:1:9: error: public symbol 'NeverDefinedLongPublicName' is never defined\n", 1},
    {"CutToOneName",
     " PUBLIC LongPublicNameAlpha,LongPublicNameBravo\nLONGPUBLICNAMEALPHA: NOP\nlongpublicnamebravo: NOP\n",
     "t.asm:3:1: warning: 'LongPublicNameBravo' and 'LongPublicNameAlpha' are one name to the linker: both are cut "
     "to 'LongPubl'\n",
     0},
    {"PhaseError", " ASEG\n IF LaterLabelWithALongName EQ 0\n DS 2\n ENDIF\nLaterLabelWithALongName: NOP\n",
     "t.asm:5:1: error: phase error: LaterLabelWithALongName is 0002, was 0000 in the first pass\n", 1},
    {"ExternalSpelledWhereDeclared",
     " DW externalwithalongname##\n EXTRN ExternalWithALongName\n PUBLIC EXTERNALWITHALONGNAME\n",
     "t.asm:2:8: error: 'externalwithalongname' is external or a common block and cannot also be public\n", 1},
};

INSTANTIATE_TEST_SUITE_P(Names, LongNameMessages, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
