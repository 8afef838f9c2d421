// Sources written to hurt: nesting past any stack, expressions that double
// with every line, repeats of nothing, lines of megabytes, files that cannot
// be read, and the forms that were taken wrongly (SET after a label, an
// address in a byte, LOCAL names that ran out, CR line ends). Each ends with
// its message and status, or makes the bytes it means.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/asm/zlas_run.h"
#include "tests/support/sanitizer.h"
#include "tools/objbuild/object_builder.h"

namespace {

std::string repeated(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// x1 EQU x0*2, x2 EQU x1*2, ... over an external x0.
std::string doubling_chain(int links) {
  std::string out = " EXTRN x0\n";
  for (int i = 1; i <= links; ++i) out += "x" + std::to_string(i) + " EQU x" + std::to_string(i - 1) + "*2\n";
  return out + " DW x" + std::to_string(links) + "\n";
}

struct MessageCase {
  std::string name;
  std::string source;
  std::vector<std::string> options;
  std::string messages;
  int status;
};

const std::string kTooLarge = "error: expression too large for the linker (more than 1000 operators and operands)\n";
const std::string kBudget =
    "error: more than 1000000 lines and repetitions to assemble: a repeat or macro that does not end?\n";

std::vector<MessageCase> message_cases() {
  return {
      // The 202nd NOT (column 5 + 4 * 201) is one level too deep.
      {"NotChain",
       " DW " + repeated("NOT ", 10000) + "1\n",
       {},
       "t.asm:1:809: error: expression nested too deeply\n",
       1},
      // 1+( and 1 OR ( each take three levels: the innermost operands of the
      // 67th are at levels 201 and 202 (columns 5 + 3 * 67 and 5 + 6 * 67).
      {"SumsOneLevelTooDeep",
       " DW " + repeated("1+(", 67) + "1+1" + repeated(")", 67) + "\n",
       {},
       "t.asm:1:206: error: expression nested too deeply\n",
       1},
      {"OrsOneLevelTooDeep",
       " DW " + repeated("1 OR (", 67) + "1 OR 1" + repeated(")", 67) + "\n",
       {},
       "t.asm:1:407: error: expression nested too deeply\n",
       1},
      {"NotChainOnTheCommandLine",
       " DB 1\n",
       {"-D", "X=" + repeated("NOT ", 30000) + "1"},
       "<command line>: error: -D X: the value given is not a value (expression nested too deeply)\n",
       1},
      // E*E has 3 nodes, each further *E two more: the 500th '*' makes 1001.
      {"ProductOfExternals", " EXTRN E\n DW " + repeated("E*", 10000) + "1\n", {}, "t.asm:2:1004: " + kTooLarge, 1},
      {"ChainOfEquates", doubling_chain(100000), {}, "t.asm:501:14: " + kTooLarge, 1},
      // 3, 7, 15, ... 1023 nodes: the ninth squaring is too much.
      {"SquaringSet",
       " EXTRN e\nx SET e\n" + repeated("x SET x*x\n", 22) + " DW x\n",
       {},
       "t.asm:11:8: " + kTooLarge,
       1},
      {"SixteenMegabyteLine",
       " DB " + repeated("1,", 8 * 1024 * 1024) + "1\n NOP\n",
       {},
       "t.asm:1:1: error: line longer than 65536 characters\n",
       1},
      {"LongLineFromAMacro",
       "m MACRO a\n DB a,a,a,a,a,a,a,a,a,a\n ENDM\n m <" + repeated("1,", 4000) + "1>\n",
       {},
       "t.asm:2:1: error: line longer than 65536 characters\nt.asm:4:2: note: in expansion of macro 'm'\n",
       1},
      // The argument at the end of the line makes it 65,536 characters,
      // then one more.
      {"LongestLineFromAMacro",
       "m MACRO p\n DB " + repeated("0,", 32764) + "p\n ENDM\n m 0FFH\n m 00FFH\n",
       {},
       "t.asm:2:1: error: line longer than 65536 characters\nt.asm:5:2: note: in expansion of macro 'm'\n",
       1},
      {"RepeatAroundAnEmptyIrp",
       " REPT 65535\n IRP x,<" + repeated("1,", 9999) + "1>\n ENDM\n ENDM\n",
       {},
       "t.asm:2:2: " + kBudget + "t.asm:1:2: note: in expansion of a repeat block\n",
       1},
      // Each iteration's line is 2,004 characters: the 31,936th passes
      // 64,000,000, long before the million lines.
      {"RepeatOfALongLine",
       "m MACRO a\n NOP ; a\n ENDM\n REPT 40000\n m <" + repeated("1,", 999) + "12>\n ENDM\n",
       {},
       "t.asm:5:1: error: more than 64000000 characters of expanded lines to assemble: a repeat or macro that "
       "does not end?\nt.asm:4:2: note: in expansion of a repeat block\n",
       1},
      {"ThreeEmptyRepeats",
       " REPT 65535\n REPT 65535\n REPT 65535\n ENDM\n ENDM\n ENDM\n",
       {},
       "t.asm:3:2: " + kBudget + "t.asm:2:2: note: in expansion of a repeat block\n" +
           "t.asm:1:2: note: in expansion of a repeat block\n",
       1},
      {"AddressInAByte",
       "msg: DB 1\n MVI A,msg\n DB msg+1\n DSEG\nbuf: DS 1\n CSEG\n LXI H,buf\n CPI buf\n COMMON /blk/\ncv: DS 1\n"
       " CSEG\n MVI B,cv\n",
       {},
       "t.asm:2:8: warning: an address does not fit in a byte: its low byte is used (LOW says so)\n"
       "t.asm:3:5: warning: an address does not fit in a byte: its low byte is used (LOW says so)\n"
       "t.asm:8:6: warning: an address does not fit in a byte: its low byte is used (LOW says so)\n"
       "t.asm:12:8: warning: an address does not fit in a byte: its low byte is used (LOW says so)\n",
       0},
      {"ByteOfAnAddressThroughLowHighOrAMask",
       " ORG 1234H\nmsg: MVI A,LOW msg\n MVI A,HIGH msg\n MVI A,msg AND 0FFH\n MVI A,msg SHR 8\n DB msg-msg\n"
       " EXTRN count\n MVI B,count-1\n",
       {},
       "",
       0},
      {"NumberCutToAByte",
       " DB -129, -128, -1, 255\n MVI A,0FF00H\n DB -256\n",
       {},
       "t.asm:1:5: warning: value -129 does not fit in a byte: its low byte 7FH is used\n"
       "t.asm:2:8: warning: value -256 does not fit in a byte: its low byte 00H is used\n"
       "t.asm:3:5: warning: value -256 does not fit in a byte: its low byte 00H is used\n",
       0},
      {"CarriageReturnsEndLines",
       "; a comment first\r NOP\r FOO\r",
       {},
       "t.asm:3:2: error: unknown instruction 'FOO'\n",
       1},
  };
}

// A failure names the case; its source may be megabytes.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class HostileMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(HostileMessages, ExactTextAndStatus) {
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  const testsupport::Bytes object = zlastest::assemble(sb, GetParam().source, &run, GetParam().options);
  EXPECT_EQ(run.err, GetParam().messages);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(object.empty(), GetParam().status != 0) << "an object file exactly when there is no error";
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileMessages, testing::ValuesIn(message_cases()),
                         [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

struct BytesCase {
  std::string name;
  std::string source;
  objbuild::Bytes bytes;
};

// A macro whose LOCAL name is defined on each of 300 x 250 calls.
const char* const kLocalCalls = "m MACRO\n LOCAL l\nl EQU 1\n ENDM\n REPT 300\n REPT 250\n m\n ENDM\n ENDM\n DB 5\n";

std::vector<BytesCase> bytes_cases() {
  return {
      {"SetAfterALabel",
       " .Z80\nlab: SET 1,A\nlab2 SET 2,B\nx SET 3\n DB x, lab2-lab\n",
       {0xCB, 0xCF, 0xCB, 0xD0, 3, 2}},
      {"LocalNamesPastSixtyFiveThousand", kLocalCalls, {5}},
      // The deepest operands, on the right of their operators, at level 200.
      {"SumsAndOrsAtTheDepthLimit",
       " DW " + repeated("1+(", 66) + "1+1" + repeated(")", 66) + "\n DW " + repeated("1 OR (", 66) + "1 OR 1" +
           repeated(")", 66) + "\n",
       {68, 0, 1, 0}},
      // Each repetition gets names of its own (they once piled up, the first
      // one standing for all, each line looked through all of them).
      {"LocalInEachRepetition", " REPT 3\n LOCAL l\nl EQU 5\n DB l\n ENDM\n", {5, 5, 5}},
      {"LocalNamesMissTheSourcesOwn",
       "??0000 EQU 7\nm MACRO\n LOCAL l\nl EQU 9\n DB l\n ENDM\n m\n DB ??0000, ??0001\n??0001 EQU 8\n",
       {9, 7, 8}},
      {"LongestLineFromAMacroAssembles", "m MACRO p\n DB " + repeated("0,", 32764) + "p\n ENDM\n m 0FFH\n",
       [] {
         objbuild::Bytes b(32764, 0);
         b.push_back(0xFF);
         return b;
       }()},
      {"CarriageReturnsAlone", "; first\r NOP\r MVI A,1\r DB 2\r\n DB 3\n\r DB 4", {0x00, 0x3E, 1, 2, 3, 4}},
  };
}

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class HostileBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(HostileBytes, MakesTheseBytes) {
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  const testsupport::Bytes made = zlastest::assemble(sb, GetParam().source, &run);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  objbuild::Module expected("t");
  expected.bytes(GetParam().bytes);
  EXPECT_EQ(made, expected.build());
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileBytes, testing::ValuesIn(bytes_cases()),
                         [](const testing::TestParamInfo<BytesCase>& info) { return info.param.name; });

// /proc/self/mem is a regular file of size 0 whose first bytes cannot be read.
TEST(HostileFiles, UnreadableSource) {
  testsupport::Sandbox sb;
  const zlastest::ZlasRun run = zlastest::run_zlas(sb, {"-o", "t.o", "/proc/self/mem"});
  EXPECT_EQ(run.err, "zlas: error: cannot open '/proc/self/mem'\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(sb.files(), std::vector<std::string>{});
}

TEST(HostileFiles, UnreadableInclude) {
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  zlastest::assemble(sb, " NOP\n INCLUDE /proc/self/mem\n", &run);
  EXPECT_EQ(run.err, "t.asm:2:2: error: cannot open include file '/proc/self/mem'\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"t.asm"});
}

// A source of 100 MB (sparse, so the test writes nothing) read with 40 MB
// of address space: memory runs out while it is read.
TEST(HostileFiles, OutOfMemory) {
  if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs more address space";
  testsupport::Sandbox sb;
  sb.write("big.asm", "");
  std::filesystem::resize_file(sb.path("big.asm"), 100u << 20);
  sb.limit_address_space(40u << 20);
  const zlastest::ZlasRun run = zlastest::run_zlas(sb, {"big.asm"});
  EXPECT_EQ(run.err, "zlas: error: out of memory\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"big.asm"});
}

}  // namespace
