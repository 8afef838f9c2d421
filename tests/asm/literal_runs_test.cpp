// Literal bytes in runs: each byte goes where its segment's location counter
// says, whatever came before it; a run is cut by a segment switch, reserved
// space, an ORG, a common block selected again, and ends at the limits of
// memory and of the format with the same messages as a lone byte.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/asm/zlas_run.h"

namespace {

// Assembles short sources that move between segments and origins, then checks the exit status, the
// error text and the loader items printed for the module. A row expects either a module, given as
// the inspector's text, or a refusal, given by its message and a null items field. The test body
// checks status and message in both cases, and only then either finds that no module was made or
// compares the text cut down by sizes_and_items.
struct Case {
  const char* name;
  const char* source;
  int status;
  // Compared in full, final newline included, so a row that succeeds also demands silence. Columns
  // count a tab as one, which puts a statement after a tab at column 2.
  const char* err;    // standard error
  // The left column is the item's offset in the module, so lengths matter too: a run here takes
  // one byte more than it holds, and 01 02 at 0018 puts the next item at 001b.
  const char* items;  // written: zldump's sizes line and loader items; else nullptr
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Case; failures
// then show the row's name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The header's sizes line and the loader items of zldump's text.
std::string sizes_and_items(const std::string& text) {
  const size_t items = text.find("  loader items from");
  // The text returned here cannot equal a row's items, so the comparison fails and shows what the
  // inspector printed.
  if (items == std::string::npos) return "no items in: " + text;
  // Keeps the first line with its newline and everything from the items on; the record lists
  // between them, such as a common block's symbol, are left out.
  return text.substr(0, text.find('\n') + 1) + text.substr(items);
}

class LiteralRun : public testing::TestWithParam<Case> {};

// The limits are tested to the byte. DS 0FFFCH, DB 1 and a DW fill the code segment to exactly
// 0FFFFH, and the next DB is refused on its own line. Absolute code from 0FFFCH may hold four
// bytes, up to 10000H; from 0FFFDH the fourth is refused. For a forward ORG, a byte at 100H and
// the next at 104H leave a gap of 3 and a size of 6.
TEST_P(LiteralRun, BytesGoWhereTheLocationCounterSays) {
  const Case& c = GetParam();
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  const testsupport::Bytes made = zlastest::assemble(sb, c.source, &run, {"--z80"});
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  // A refused source must leave no module, so there is nothing to inspect and the test ends here.
  if (!c.items) {
    EXPECT_TRUE(made.empty());
    return;
  }
  EXPECT_EQ(sizes_and_items(zlastest::inspect_module(sb, "t.o")), c.items);
}

// clang-format off
const Case kCases[] = {
    {"SegmentSwitches", "\tCSEG\n\tDB 1,2\n\tDSEG\n\tDB 3\n\tCSEG\n\tDB 4\n\tDSEG\n\tDW 0605H\n", 0, "",
     R"(  code_bytes 0x0003  data_bytes 0x0003  udata_bytes 0x0000
  loader items from 0x0018:
    0018  c 0000  bytes 01 02
    001b  c 0002  data
    001c  d 0000  bytes 03
    001e  d 0001  code
    001f  c 0002  bytes 04
    0021  c 0003  data
    0022  d 0001  bytes 05 06
    0025          end
)"},
    {"ReservedSpaceBetween", "\tDB 1\n\tDS 2\n\tDB 2,3\n", 0, "",
     R"(  code_bytes 0x0005  data_bytes 0x0000  udata_bytes 0x0000
  loader items from 0x0018:
    0018  c 0000  bytes 01
    001a  c 0001  gap 2
    001c  c 0003  bytes 02 03
    001f          end
)"},
    {"FilledSpaceJoinsTheRun", "\tDB 1\n\tDS 3,0AAH\n\tDB 2\n", 0, "",
     R"(  code_bytes 0x0005  data_bytes 0x0000  udata_bytes 0x0000
  loader items from 0x0018:
    0018  c 0000  bytes 01 aa aa aa 02
    001e          end
)"},
    {"OrgForward", "\tASEG\n\tORG 100H\n\tDB 1\n\tORG 104H\n\tDB 2,3\n", 0, "",
     R"(  code_bytes 0x0006  data_bytes 0x0000  udata_bytes 0x0000
  loader items from 0x0018:
    0018  c 0000  bytes 01
    001a  c 0001  gap 3
    001c  c 0004  bytes 02 03
    001f          end
)"},
    {"OrgBackIntoTheRun", "\tASEG\n\tORG 100H\n\tDB 1,2,3\n\tORG 101H\n\tDB 9\n", 1,
     "t.asm:5:2: error: bytes placed behind bytes already written (ORG moved back)\n", nullptr},
    {"PhaseKeepsThePlace", "\tASEG\n\tORG 100H\n\tDB 1\n\t.PHASE 8000H\n\tDB 2\n\t.DEPHASE\n\tDB 3\n", 0, "",
     R"(  code_bytes 0x0003  data_bytes 0x0000  udata_bytes 0x0000
  loader items from 0x0018:
    0018  c 0000  bytes 01 02 03
    001c          end
)"},
    {"CommonBlockSelectedAgain", "\tCOMMON /B/\n\tDB 1,2\n\tCSEG\n\tDB 3\n\tCOMMON /B/\n\tDS 2\n\tDB 4\n", 0, "",
     R"(  code_bytes 0x0001  data_bytes 0x0000  udata_bytes 0x0000
  loader items from 0x0018:
    0018  c 0000  data-at B  ; sym[0]
    001a  @ 0000  bytes 01 02
    001d  @ 0002  code
    001e  c 0000  bytes 03
    0020  c 0001  data-at B  ; sym[0]
    0022  @ 0000  gap 2
    0024  @ 0002  bytes 04
    0026          end
)"},
    {"UninitialisedDataAfterARun", "\tDB 1\n\tDSEG\n\tDB 2\n\tUSEG\n\tDB 3,4\n", 1,
     "t.asm:5:2: error: the uninitialised-data segment holds no bytes: only DS belongs there\n", nullptr},
    {"AbsoluteCodeUpTo64K", "\tASEG\n\tORG 0FFFCH\n\tDB 1,2\n\tDW 0403H\n", 0, "",
     R"(  code_bytes 0x0004  data_bytes 0x0000  udata_bytes 0x0000
  loader items from 0x0018:
    0018  c 0000  bytes 01 02 03 04
    001d          end
)"},
    {"AbsoluteCodePast64K", "\tASEG\n\tORG 0FFFDH\n\tDB 1,2\n\tDB 3,4\n", 1,
     "t.asm:4:2: error: the segment grows past 64K\n", nullptr},
    {"CodeSegmentPast65535", "\tDS 0FFFCH\n\tDB 1\n\tDW 0302H\n\tDB 4\n", 1,
     "t.asm:4:2: error: the code segment passes 65,535 bytes (0FFFFh), the most a module's 16-bit sizes can hold\n",
     nullptr},
    {"CodeSegmentPast65535InAWord", "\tDS 0FFFDH\n\tDB 1\n\tDW 0302H\n", 1,
     "t.asm:3:2: error: the code segment passes 65,535 bytes (0FFFFh), the most a module's 16-bit sizes can hold\n",
     nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Runs, LiteralRun, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
