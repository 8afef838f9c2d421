// Lines the first pass settled (blank lines, comments, EQUs of values known
// from names known) are not read again by the second pass when no listing
// is made, unless the second pass meets them in another state. Every source
// here is assembled both without a listing and with one (where every line
// is read again), and both must give the bytes each case names (worked out
// by hand, or z80asm's), or its messages: a second pass that took a line
// as settled where its state or the values it read differ would show here
// as other bytes or a missing or another message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/asm/zlas_run.h"
#include "tests/support/external_tools.h"

namespace {

using testsupport::Bytes;

// A source in the shape of the benchmark's: blocks of constants, each
// read from the ones before it, comments and blank lines, and the code of
// every third block, which reads labels further on; then a table of every
// constant, so that each value shows in the bytes.
std::string blocks_source(int blocks) {
  std::string s, table;
  for (int n = 0; n < blocks; ++n) {
    const std::string k = std::to_string(n);
    s += "; block " + k + "\n";
    s += "k" + k + ":\tequ\t" + std::to_string(n * 7 % 100) + "\n";
    s += "q" + k + ":\tequ\tk" + k + "*3+" + (n > 0 ? "u" + std::to_string(n - 1) : std::string("1")) + "\n";
    s += "u" + k + ":\tequ\t(q" + k + "-k" + k + ")/2\t; a comment\n";
    s += "\n";
    table += "\tdw\tk" + k + ",q" + k + ",u" + k + "\n";
    if (n % 3 != 0) continue;
    s += "b" + k + ":\tld\ta,k" + k + "\n";
    s += "\tld\thl,w" + k + "\n";
    s += "\tdjnz\tb" + k + "\n";
    s += "w" + k + ":\tdb\t" + std::to_string(n) + "\n";
    s += "\t; end of block " + k + "\n";
  }
  return s + table;
}

// The image of a bare link is an even number of bytes.
Bytes padded(Bytes b) {
  if (b.size() % 2) b.push_back(0);
  return b;
}

// Assembled without a listing and with one, linked on its own at 0: the image.
void expect_image(const testsupport::Sandbox& sb, const std::string& source, const std::vector<std::string>& options,
                  const Bytes& expected) {
  for (const bool listing : {false, true}) {
    SCOPED_TRACE(listing ? "with a listing" : "without a listing");
    std::vector<std::string> args = options;
    if (listing) args.push_back("-l");
    zlastest::ZlasRun run;
    zlastest::assemble(sb, source, &run, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const testsupport::RunResult linked = sb.run_linker({"-o", "t.bin", "t.o"});
    ASSERT_EQ(linked.status, 0) << linked.output;
    EXPECT_EQ(sb.read("t.bin"), padded(expected));
  }
}

TEST(SettledLines, BlocksOfConstantsAsZ80asmAssemblesThem) {
  ASSERT_TRUE(testsupport::installed(testsupport::kZ80asm, "z80asm"));
  testsupport::Sandbox sb;
  const std::string source = blocks_source(40);
  const Bytes reference = testsupport::z80asm_assemble(sb, source);
  ASSERT_EQ(reference.size(), 14u * 8 + 40u * 6);
  expect_image(sb, source, {"--z80"}, reference);
}

struct Alike {
  const char* name;
  std::vector<std::string> options;
  const char* source;   // t.asm
  const char* include;  // inc.asm, when the source includes it
  Bytes image;
};

class SettledLinesBytes : public testing::TestWithParam<Alike> {};

TEST_P(SettledLinesBytes, Assemble) {
  testsupport::Sandbox sb;
  if (GetParam().include) sb.write("inc.asm", std::string(GetParam().include));
  expect_image(sb, GetParam().source, GetParam().options, GetParam().image);
}

const Alike kAlike[] = {
    {"ForwardAndSettledEqus",
     {"--z80"},
     "; constants, some read before they are defined\n"
     "k1:\tequ\t3\n"
     "k2:\tequ\tk1*2+1\n"
     "f1:\tequ\tk3-1\t\t; k3 comes further on\n"
     "\tld\ta,k2\n"
     "\tld\thl,f1\n"
     "\n"
     "here:\tequ\t$\n"
     "\tld\thl,here\n"
     "\tld\tde,there\n"
     "there:\tequ\t$+2\n"
     "k3:\tequ\tk2+there\t; an address\n"
     "k4:\tequ\tk3+1\n"
     "\tld\tbc,k4\n"
     "\tjr\tc1\n"
     "c1:\tor\ta\n"
     "\tdb\tk2,k1\n"
     "\tdw\tf1,k4,c1\n",
     nullptr,
     {0x3E, 0x07, 0x21, 0x13, 0x00, 0x21, 0x05, 0x00, 0x11, 0x0D, 0x00, 0x01, 0x15,
      0x00, 0x18, 0x00, 0xB7, 0x07, 0x03, 0x13, 0x00, 0x15, 0x00, 0x10, 0x00}},
    {"RedefinedVariablesRead",
     {},
     "V\tSET\t1\n"
     "A1\tEQU\tV+1\n"
     "V\tSET\tA1*4\n"
     "A2\tEQU\tV+1\n"
     "\n"
     "\tDB\tA1,A2,V\n",
     nullptr,
     {0x02, 0x09, 0x08}},
    {"NamesOfAnIncludedFile",
     {"--z80"},
     "base:\tequ\t10h\n"
     "\tinclude\t\"inc.asm\"\n"
     "top:\tequ\tmid+2\n"
     "\tdb\tbase,mid,top,low\n",
     "mid:\tequ\tbase+1\n"
     "low:\tequ\ttop-1\n",
     {0x10, 0x11, 0x13, 0x12}},
    // The second pass steps over settled lines by where the first pass
    // found the next one to start: after LF, CR LF or a CR alone.
    {"EveryLineEnd",
     {"--z80"},
     "k1:\tequ\t3\r\n"
     "k2:\tequ\tk1+1\r"
     "; a comment\r\n"
     "\r\n"
     "\tdb\tk1,k2\n"
     "k3:\tequ\tk2*2\r"
     "\r"
     "\tdb\tk3\r\n"
     "k4:\tequ\tk3+1\n"
     "\tdb\tk4",
     nullptr,
     {0x03, 0x04, 0x08, 0x09}},
    // Settled lines of 62 and 63 characters before their LF, and longer.
    {"LongSettledLines",
     {"--z80"},
     "k1:\tequ\t1\t; a comment that runs on and on to the end of a line\n"
     "k2:\tequ\tk1+1\t; a comment that runs on and on to the line's end.\n"
     "; a comment line of more than sixty-three characters, to be read again\n"
     "k3:\tequ\tk2+1\t; and one more line of comment, longer than the others\n"
     "k4:\tequ\tk3+1\n"
     "\tdb\tk1,k2,k3,k4\n",
     nullptr,
     {0x01, 0x02, 0x03, 0x04}},
};

INSTANTIATE_TEST_SUITE_P(Sources, SettledLinesBytes, testing::ValuesIn(kAlike),
                         [](const testing::TestParamInfo<Alike>& info) { return std::string(info.param.name); });

struct Differs {
  const char* name;
  const char* source;   // t.asm, read in the relocating family
  const char* include;  // c.asm, when the source includes it
  const char* messages;
  int status;
};

class SecondPassState : public testing::TestWithParam<Differs> {};

TEST_P(SecondPassState, GivesTheMessagesOfTheLinesReadAgain) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"-l"}}) {
    SCOPED_TRACE(options.empty() ? "without a listing" : "with a listing");
    testsupport::Sandbox sb;
    if (GetParam().include) sb.write("c.asm", std::string(GetParam().include));
    zlastest::ZlasRun run;
    zlastest::assemble(sb, GetParam().source, &run, options);
    EXPECT_EQ(run.err, GetParam().messages);
    EXPECT_EQ(run.status, GetParam().status);
  }
}

const Differs kDiffers[] = {
    // LATE is known in the second pass only: the IF is false in the first.
    {"AVariableReadIsSetOnlyInTheSecondPass",
     "V\tSET\t1\n"
     "\tIF\tLATE\n"
     "V\tSET\t7\n"
     "\tENDIF\n"
     "A1\tEQU\tV+1\n"
     "LATE\tEQU\t1\n",
     nullptr, "t.asm:5:1: error: phase error: A1 is 0008, was 0002 in the first pass\n", 1},
    {"TheNameIsDefinedEarlierInTheSecondPass",
     "\tIF\tLATE\n"
     "X\tEQU\t5\n"
     "\tENDIF\n"
     "X\tEQU\t5\n"
     "X\tEQU\t6\n"
     "LATE\tEQU\t1\n",
     nullptr, "t.asm:5:1: error: 'X' is already defined (at line 2)\n", 1},
    {"TheRadixDiffers",
     "\tIF\tLATE\n"
     "\t.RADIX\t16\n"
     "\tENDIF\n"
     "A1\tEQU\t10\n"
     "LATE\tEQU\t1\n",
     nullptr, "t.asm:4:1: error: phase error: A1 is 0010, was 000A in the first pass\n", 1},
    {"TheDialectDiffers",
     "\tIF\tLATE\n"
     "\t.Z80\n"
     "\tENDIF\n"
     "IX\tEQU\t5\n"
     "LATE\tEQU\t1\n",
     nullptr, "t.asm:4:1: error: 'IX' is a reserved word and cannot be a symbol\n", 1},
    // IFF of a name not known yet is true in the first pass.
    {"TheConditionIsFalseInTheSecondPass",
     "\tIFF\tLATE\n"
     "X\tEQU\t1\n"
     "\tENDIF\n"
     "X\tEQU\t2\n"
     "LATE\tEQU\t1\n",
     nullptr, "t.asm:4:1: error: phase error: X is 0002, was 0001 in the first pass\n", 1},
    // In the second pass only, the included file closes the IF and opens a
    // .COMMENT block, which takes the ENDIF and the EQU.
    {"TheLineIsInACommentBlockInTheSecondPass",
     "\tIF\tLATE\n"
     "\tINCLUDE\tc.asm\n"
     "\tENDIF\n"
     "X\tEQU\t1\n"
     "*\n"
     "X\tEQU\t2\n"
     "LATE\tEQU\t1\n",
     "\tENDIF\n"
     "\t.COMMENT\t*\n",
     "t.asm:6:1: error: phase error: X is 0002, was 0001 in the first pass\n", 1},
    // ... or opens a macro's body, which takes them.
    {"TheLineIsInAMacroBodyInTheSecondPass",
     "\tIF\tLATE\n"
     "\tINCLUDE\tc.asm\n"
     "\tENDIF\n"
     "X\tEQU\t1\n"
     "\tENDM\n"
     "X\tEQU\t2\n"
     "LATE\tEQU\t1\n",
     "\tENDIF\n"
     "M\tMACRO\n",
     "t.asm:6:1: error: phase error: X is 0002, was 0001 in the first pass\n", 1},
    {"AnErrorOfTheSecondPassOnly",
     "V\tSET\t1\n"
     "\tIF\tLATE\n"
     "V\tSET\t0\n"
     "\tENDIF\n"
     "A1\tEQU\t4/V\n"
     "LATE\tEQU\t1\n",
     nullptr,
     "t.asm:5:9: error: division by zero\n"
     "t.asm:5:1: error: phase error: A1 is 0000, was 0004 in the first pass\n",
     1},
    // A definition taken as settled is declared where it stands, line and
    // column, for the messages that name it later.
    {"ATakenDefinitionKeepsItsLine",
     "X\tEQU\t5\n"
     "\tDB\t0\n"
     "X\tEQU\t6\n",
     nullptr, "t.asm:3:1: error: 'X' is already defined (at line 1)\n", 1},
    {"ATakenDefinitionKeepsItsColumn",
     "\tPUBLIC\tLONGNAME1,LONGNAME2\n"
     "LONGNAME1\tEQU\t1\n"
     "\tLONGNAME2\tEQU\t2\n",
     nullptr,
     "t.asm:3:2: warning: 'LONGNAME2' and 'LONGNAME1' are one name to the linker: both are cut to 'LONGNAME'\n", 0},
    // The last statement's line is where the warning points.
    {"TheLastLineIsBlank",
     "\t.PHASE\t100H\n"
     "\tDB\t1\n"
     "\n",
     nullptr, "t.asm:3: warning: .PHASE without .DEPHASE\n", 0},
    {"TheLastLineIsAComment",
     "\t.PHASE\t100H\n"
     "A1\tEQU\t1\n"
     "; the end\n",
     nullptr, "t.asm:3: warning: .PHASE without .DEPHASE\n", 0},
    {"TheLastLineIsAnEqu",
     "\t.PHASE\t100H\n"
     "A1\tEQU\t1\n"
     "A2\tEQU\tA1+1\n",
     nullptr, "t.asm:3: warning: .PHASE without .DEPHASE\n", 0},
    {"TheLastLineEndsTheTextAfterCarriageReturns",
     "\t.PHASE\t100H\r\n"
     "A1\tEQU\t1\r\n"
     "\r"
     "A2\tEQU\tA1+1",
     nullptr, "t.asm:4: warning: .PHASE without .DEPHASE\n", 0},
};

INSTANTIATE_TEST_SUITE_P(Sources, SecondPassState, testing::ValuesIn(kDiffers),
                         [](const testing::TestParamInfo<Differs>& info) { return std::string(info.param.name); });

// The work budget ends in the middle of a run of settled lines: the
// second pass stops at the line past the budget as the first does.
TEST(SettledLines, TheBudgetEndsInARunOfSettledLines) {
  testsupport::Sandbox sb;
  const std::string source = "A1\tEQU\t1\n" + std::string(999'998, '\n') + "A2\tEQU\tA1+1\n\tDB\tA2\n";
  zlastest::ZlasRun run;
  zlastest::assemble(sb, source, &run, {});
  EXPECT_EQ(run.err,
            "t.asm:1000001:1: error: more than 1000000 lines and repetitions to assemble: a repeat or macro that "
            "does not end?\n");
  EXPECT_EQ(run.status, 1);
}

}  // namespace
