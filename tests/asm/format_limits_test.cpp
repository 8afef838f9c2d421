// What the object format cannot hold is an error at the statement that
// passes it: a record index past the 4,096 a loader item names, a segment,
// common block or the uninitialised data past 65,535 bytes, a module longer
// than its header's 16-bit offsets and length. Up to each limit the module
// is written.
#include <gtest/gtest.h>

#include <string>

#include "tests/asm/zlas_run.h"

namespace {

// N externals declared, the last referenced by a word. (A reference to each
// would pass the module's 65,535 bytes first.)
std::string externals(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " EXTRN X" + std::to_string(i) + "\n";
  return s + " DW X" + std::to_string(n - 1) + "\n";
}

// N common blocks named, the last given one byte.
std::string common_blocks(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " COMMON /C" + std::to_string(i) + "/\n";
  return s + " DB 1\n";
}

struct IndexCase {
  const char* name;
  std::string source;
  const char* records;  // the inspector's count line, when it is written
  const char* last;     // the last item before the end, when it is written
  const char* message;  // else
};

// clang-format off
const IndexCase kIndexCases[] = {
    {"Externals4095", externals(4095), "  symbol records: 4095\n",
     "  c 0000  word X4094  ; sym[4094]\n", ""},
    {"Externals4096", externals(4096), "  symbol records: 4096\n",
     "  c 0000  word X4095  ; sym[4095]\n", ""},
    {"Externals4097", externals(4097), nullptr, nullptr,
     "t.asm:4098:2: error: symbol record 4096 is past the 4,096 (0 to 4095) that a loader item can name\n"},
    {"CommonBlocks4095", common_blocks(4095), "  symbol records: 4095\n",
     "  @ 0000  bytes 01\n", ""},
    {"CommonBlocks4096", common_blocks(4096), "  symbol records: 4096\n",
     "  @ 0000  bytes 01\n", ""},
    {"CommonBlocks4097", common_blocks(4097), nullptr, nullptr,
     "t.asm:4098:2: error: symbol record 4096 is past the 4,096 (0 to 4095) that a loader item can name\n"},
};
// clang-format on

class RecordIndexLimit : public testing::TestWithParam<IndexCase> {};

TEST_P(RecordIndexLimit, ItemsNameRecordsUpTo4095) {
  const IndexCase& c = GetParam();
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  const testsupport::Bytes made = zlastest::assemble(sb, c.source, &run);
  if (!c.records) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_TRUE(made.empty());
    return;
  }
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string text = zlastest::inspect_module(sb, "t.o");
  EXPECT_NE(text.find(c.records), std::string::npos) << text.substr(0, 400);
  // The line before the end item, without its stream offset.
  const size_t end = text.rfind("          end\n");
  ASSERT_NE(end, std::string::npos);
  const size_t end_line = end - 8;  // "    2001" before the spaces
  const size_t start = text.rfind('\n', end_line - 2) + 1;
  EXPECT_EQ(text.substr(start + 8, end_line - start - 8), c.last);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordIndexLimit, testing::ValuesIn(kIndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SizeCase {
  const char* name;
  std::string source;
  const char* message;  // empty: written, with this header line
  const char* header;
};

std::string publics(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "P" + std::to_string(i) + ":: DB 0\n";
  return s;
}

std::string externals_plus_one(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " EXTRN X" + std::to_string(i) + "\n";
  for (int i = 0; i < n; ++i) s += " DW X" + std::to_string(i) + "+1\n";
  return s;
}

// clang-format off
const SizeCase kSizeCases[] = {
    {"CodeOf65535", " CSEG\n DS 0FFFFH\n", "",
     "  code_bytes 0xffff  data_bytes 0x0000  udata_bytes 0x0000\n"},
    {"CodeReserved65536", " CSEG\n DS 0FFFFH\n DS 1\n",
     "t.asm:3:2: error: the code segment passes 65,535 bytes (0FFFFh), the most a module's 16-bit sizes can hold\n",
     nullptr},
    {"CodeReservedPastTheLimit", " CSEG\n DS 0FFFFH\n DS 2\n",
     "t.asm:3:2: error: the code segment passes 65,535 bytes (0FFFFh), the most a module's 16-bit sizes can hold\n",
     nullptr},
    {"AbsoluteCodePastTheTop", " ASEG\n ORG 0FFF0H\n DS 20H\n", "t.asm:3:2: error: the segment grows past 64K\n",
     nullptr},
    {"DataByteAt0FFFFh", " DSEG\n DS 0FFFFH\n DB 0\n",
     "t.asm:3:2: error: the data segment passes 65,535 bytes (0FFFFh), the most a module's 16-bit sizes can hold\n",
     nullptr},
    {"UdataOf65536", " USEG\n DS 8000H\n DS 8000H\n",
     "t.asm:3:2: error: the uninitialised data passes 65,535 bytes (0FFFFh), the most a module's 16-bit sizes can "
     "hold\n",
     nullptr},
    {"CommonBlockOf65536", " COMMON /B/\n DS 8000H\n DS 8000H\n",
     "t.asm:3:2: error: the common block passes 65,535 bytes (0FFFFh), the most a module's 16-bit sizes can hold\n",
     nullptr},
    {"AbsoluteCodeToTheTop", " ASEG\n ORG 0FFFFH\n DB 1\n", "",
     "  code_bytes 0x0001  data_bytes 0x0000  udata_bytes 0x0000\n"},
    {"NopsOf65536", " REPT 32768\n NOP\n NOP\n ENDM\n",
     "t.asm:3:2: error: the module passes 65,535 bytes, the most its header's 16-bit offsets and length can hold "
     "(65536 bytes)\nt.asm:1:2: note: in expansion of a repeat block\n",
     nullptr},
    {"Publics4700", publics(4700),
     "t.asm:4323:1: error: the module passes 65,535 bytes, the most its header's 16-bit offsets and length can hold "
     "(65540 bytes)\n",
     nullptr},
    {"ExternalsPlusOne4000", externals_plus_one(4000),
     "t.asm:2966:8: error: the module passes 65,535 bytes, the most its header's 16-bit offsets and length can hold "
     "(65548 bytes)\n",
     nullptr},
};
// clang-format on

class FieldLimit : public testing::TestWithParam<SizeCase> {};

TEST_P(FieldLimit, RefusedAtTheStatementThatPassesIt) {
  const SizeCase& c = GetParam();
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  const testsupport::Bytes made = zlastest::assemble(sb, c.source, &run);
  if (c.header) {
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(zlastest::inspect_module(sb, "t.o").substr(0, std::string(c.header).size()), c.header);
    return;
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, c.message);
  EXPECT_TRUE(made.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FieldLimit, testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
