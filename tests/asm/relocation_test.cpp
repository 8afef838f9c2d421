// What each kind of value becomes in the object module, stated as the
// inspector shows it: header sizes, records, and every loader item with its
// place in the stream.
#include <gtest/gtest.h>

#include <string>

#include "tests/asm/zlas_run.h"

namespace {

// An item line gives the item's offset in the module, then the segment and location it loads at,
// then its meaning. Each segment keeps its own location: in DataLabel the switch at 0018 goes to d
// 0000, one byte moves it to d 0001, and the switch at 001b returns to c 0000, where the word for
// var is laid down. Inside a common block the segment shows as @, counted from the block's start,
// and the switch to it names the block's symbol record.
struct Case {
  // Also the last part of the test's name, through the generator at the end of the file, so
  // googletest wants it unique and made of letters, digits and underscores.
  const char* name;
  // Read as 8080 source unless it says .Z80, which is why the cases with JR and DJNZ begin with
  // that line while MVI and JMP need none. What the assembler can finish itself becomes plain
  // bytes: with one at 0 and two at 1, two-one is 1 and one-two is 0FFFFH, so after the NOP the
  // item reads 00 01 00 ff ff. Labels that are not public leave no symbol record, even when a
  // relocated word refers to them.
  const char* source;
  // The numbers in the header lines follow from the items, so a changed case needs them worked out
  // again. The end item takes one byte, and symbol_offset is the place after it; each symbol
  // record adds 14 bytes up to value_offset. In DifferenceOfExternals the end is at 001d, the
  // symbols start at 001e, and two records of 14 bytes lead to 003a, which is also the module's
  // length as there are no value records. Segment sizes count reserved space too: ORG 10H and one
  // byte give 0x0011, and udata has a size but no items.
  const char* module;  // zldump's text of module "t" after its first line
};

// The cases differ mostly in who finishes a value. A label in the same module needs only its
// segment's base, an external needs its symbol and perhaps an operation for the linker to carry
// out. Because the linker shifts signed, x/2 goes out as (x>>1)&0x7fff: for x = 8000H the shift
// gives 0C000H and the mask makes it 4000H, the unsigned quotient. x SHR 9 keeps 7 bits by the
// same rule, x/256 becomes high(x), and x SHR 16 is simply 0, with no reference to x left in its
// item.
class Relocation : public testing::TestWithParam<Case> {};

// Relative jumps show where the assembler must stop. Within one segment the distance is fixed: JR
// self at 0 counts from the next instruction at 2, so its operand is -2, or fe, and JR NZ,$+2 gets
// 00. A target in another segment, an external or an absolute address has no known distance until
// the segments are placed, so the opcode goes out as bytes and the operand as a branch item one
// location later. That holds for JR 100H too, since the code it stands in can still move.
TEST_P(Relocation, ModuleIsWhatTheSourceMeans) {
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  zlastest::assemble(sb, GetParam().source, &run);
  // Stops here when the source is refused, showing the assembler's messages, since there would be
  // no object module for the inspector to read.
  ASSERT_EQ(run.status, 0) << run.err;
  // A warning leaves the status at 0, so the check above would not notice one; these sources must
  // assemble without any message.
  EXPECT_EQ(run.err, "");
  // Compared as one text, so the choice of form is tested along with the value. A word at code+2
  // takes the two bytes from 0018 to 001a, while code+0x1388 needs three, from 001c to 001f, and a
  // short label written in the longer form would fail here though it might link to the same bytes.
  // Long gaps are split as well: DS 5000 is 0x1388 bytes and appears as 0x1000 and then 0x388. A
  // change to the encoder or to the inspector's wording therefore shows up in these cases.
  EXPECT_EQ(zlastest::inspect_module(sb, "t.o"), GetParam().module);
}

// clang-format off
const Case kCases[] = {
    {"AbsoluteBytesAndWords", " DB 1,'AB',-1\n DW 1234H\n",
     R"(  code_bytes 0x0006  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x0020  value_offset 0x0020  value_end 0x0020  module_length 0x0020
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  bytes 01 41 42 ff 34 12
    001f          end
)"},
    {"CodeLabelShortForm", "here: DW here+2\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001b  value_offset 0x001b  value_end 0x001b  module_length 0x001b
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word code+2
    001a          end
)"},
    {"CodeLabelPast4096LongForm", " DS 5000\nfar: DW far\n",
     R"(  code_bytes 0x138a  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x0020  value_offset 0x0020  value_end 0x0020  module_length 0x0020
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  gap 0x1000
    001a  c 1000  gap 0x388
    001c  c 1388  word code+0x1388
    001f          end
)"},
    {"DataLabel", " DSEG\nvar: DB 7\n CSEG\n DW var\n",
     R"(  code_bytes 0x0002  data_bytes 0x0001  udata_bytes 0x0000
  symbol_offset 0x001f  value_offset 0x001f  value_end 0x001f  module_length 0x001f
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  data
    0019  d 0000  bytes 07
    001b  d 0001  code
    001c  c 0000  word data
    001e          end
)"},
    {"UdataLabel", " USEG\n DS 2\nu: DS 4\n CSEG\n DW u\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0006
  symbol_offset 0x001b  value_offset 0x001b  value_end 0x001b  module_length 0x001b
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word udata+2
    001a          end
)"},
    {"DifferenceOfLabelsIsAbsolute", "one: NOP\ntwo: DW two-one, one-two\n",
     R"(  code_bytes 0x0005  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001f  value_offset 0x001f  value_end 0x001f  module_length 0x001f
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  bytes 00 01 00 ff ff
    001e          end
)"},
    {"External", " EXTRN x\n DW x\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001b  value_offset 0x0029  value_end 0x0029  module_length 0x0029
  symbol records: 1
    [0] extern global       value 0x0000 base 0  x
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word x  ; sym[0]
    001a          end
)"},
    {"ExternalPlusOffset", " EXTRN x\n DW x+3, x-1\n",
     R"(  code_bytes 0x0004  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x0025  value_offset 0x0033  value_end 0x0033  module_length 0x0033
  symbol records: 1
    [0] extern global       value 0x0000 base 0  x
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word x+3+0  ; sym[0]
    001e  c 0002  word x+0xffff+0  ; sym[0]
    0024          end
)"},
    {"HighAndLowOfExternal", " EXTRN x\n DB HIGH x, LOW x\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x0021  value_offset 0x002f  value_end 0x002f  module_length 0x002f
  symbol records: 1
    [0] extern global       value 0x0000 base 0  x
  value records: 0
  loader items from 0x0018:
    0018  c 0000  byte high(x)  ; sym[0]
    001c  c 0001  byte low(x)  ; sym[0]
    0020          end
)"},
    {"DifferenceOfExternals", " EXTRN x,y\n DW x-y\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001e  value_offset 0x003a  value_end 0x003a  module_length 0x003a
  symbol records: 2
    [0] extern global       value 0x0000 base 0  x
    [1] extern global       value 0x0000 base 0  y
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word x-y  ; sym[0] sym[1]
    001d          end
)"},
    {"ExternalTimesTwo", " EXTRN x\n DW x*2\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001d  value_offset 0x002b  value_end 0x002b  module_length 0x002b
  symbol records: 1
    [0] extern global       value 0x0000 base 0  x
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word x*2  ; sym[0]
    001c          end
)"},
    {"ExternalByteOperand", " EXTRN x\n MVI A,x\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001e  value_offset 0x002c  value_end 0x002c  module_length 0x002c
  symbol records: 1
    [0] extern global       value 0x0000 base 0  x
  value records: 0
  loader items from 0x0018:
    0018  c 0000  bytes 3e
    001a  c 0001  byte x  ; sym[0]
    001d          end
)"},
    {"ExternalMarkedInPlace", " DW x##\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001b  value_offset 0x0029  value_end 0x0029  module_length 0x0029
  symbol records: 1
    [0] extern global       value 0x0000 base 0  x
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word x  ; sym[0]
    001a          end
)"},
    {"RelativeJumpInSegment", " .Z80\nself: JR self\n JR NZ,$+2\n",
     R"(  code_bytes 0x0004  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001e  value_offset 0x001e  value_end 0x001e  module_length 0x001e
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  bytes 18 fe 20 00
    001d          end
)"},
    {"RelativeJumpToOtherSegment", " .Z80\n DSEG\nvar: DB 0\n CSEG\n JR var\n",
     R"(  code_bytes 0x0002  data_bytes 0x0001  udata_bytes 0x0000
  symbol_offset 0x0022  value_offset 0x0022  value_end 0x0022  module_length 0x0022
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  data
    0019  d 0000  bytes 00
    001b  d 0001  code
    001c  c 0000  bytes 18
    001e  c 0001  branch data
    0021          end
)"},
    {"RelativeJumpToExternal", " .Z80\n EXTRN x\n DJNZ x\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001e  value_offset 0x002c  value_end 0x002c  module_length 0x002c
  symbol records: 1
    [0] extern global       value 0x0000 base 0  x
  value records: 0
  loader items from 0x0018:
    0018  c 0000  bytes 10
    001a  c 0001  branch x  ; sym[0]
    001d          end
)"},
    {"RelativeJumpToAbsoluteAddress", " .Z80\n JR 100H\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001e  value_offset 0x001e  value_end 0x001e  module_length 0x001e
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  bytes 18
    001a  c 0001  branch 0x100
    001d          end
)"},
    {"PublicSymbolTypesNeverRelative", " PUBLIC cl,dl,ul,al\ncl: NOP\n DSEG\n DB 0\ndl: DB 0\n USEG\nul: DS 1\nal EQU 5\n",
     R"(  code_bytes 0x0001  data_bytes 0x0002  udata_bytes 0x0001
  symbol_offset 0x001f  value_offset 0x0057  value_end 0x0057  module_length 0x0057
  symbol records: 4
    [0] code   global       value 0x0000 base 0  cl
    [1] data   global       value 0x0001 base 0  dl
    [2] udata  global       value 0x0000 base 0  ul
    [3] abs    global       value 0x0005 base 0  al
  value records: 0
  loader items from 0x0018:
    0018  c 0000  bytes 00
    001a  c 0001  data
    001b  d 0000  bytes 00 00
    001e          end
)"},
    {"DoubleColonMakesPublic", "go:: RET\n",
     R"(  code_bytes 0x0001  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001b  value_offset 0x0029  value_end 0x0029  module_length 0x0029
  symbol records: 1
    [0] code   global       value 0x0000 base 0  go
  value records: 0
  loader items from 0x0018:
    0018  c 0000  bytes c9
    001a          end
)"},
    {"SizedExternalAndWeak", " EXTRN buf(16)\n WEAK w\nw EQU 7\n",
     R"(  code_bytes 0x0000  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x0019  value_offset 0x0035  value_end 0x0035  module_length 0x0035
  symbol records: 2
    [0] extern global       value 0x0010 base 0  buf
    [1] weak   global       value 0x0007 base 0  w
  value records: 0
  loader items from 0x0018:
    0018          end
)"},
    {"CommonBlock", " COMMON /blk/\nx: DB 1,2\n CSEG\n DW x+1\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x0025  value_offset 0x0033  value_end 0x0033  module_length 0x0033
  symbol records: 1
    [0] common global       value 0x0002 base 0  blk
  value records: 0
  loader items from 0x0018:
    0018  c 0000  data-at blk  ; sym[0]
    001a  @ 0000  bytes 01 02
    001d  @ 0002  code
    001e  c 0000  word blk+1+0  ; sym[0]
    0024          end
)"},
    {"EntryPoint", " NOP\ns: RET\n END s\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001f  value_offset 0x001f  value_end 0x001f  module_length 0x001f
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  bytes 00 c9
    001b  c 0002  entry code+1
    001e          end
)"},
    {"LocalLabelsStayOut", "loop: JMP loop\n",
     R"(  code_bytes 0x0003  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001d  value_offset 0x001d  value_end 0x001d  module_length 0x001d
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  bytes c3
    001a  c 0001  word code
    001c          end
)"},
    {"SpellingOfFirstDeclarationKept", " EXTRN _Corg_\n DW _CORG_\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001b  value_offset 0x0029  value_end 0x0029  module_length 0x0029
  symbol records: 1
    [0] extern global       value 0x0000 base 0  _Corg_
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word _Corg_  ; sym[0]
    001a          end
)"},
    {"OrgMovesWithinSegment", " CSEG\n ORG 10H\n DB 1\n",
     R"(  code_bytes 0x0011  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001d  value_offset 0x001d  value_end 0x001d  module_length 0x001d
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  gap 0x10
    001a  c 0010  bytes 01
    001c          end
)"},
    // The linker divides and shifts right signed; a value it finishes goes
    // out in a form whose signed result is the unsigned one.
    {"ExternalOverPowersOfTwo", " EXTRN x\n DW x/2, x/256, x/8000H\n",
     R"(  code_bytes 0x0006  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x002a  value_offset 0x0038  value_end 0x0038  module_length 0x0038
  symbol records: 1
    [0] extern global       value 0x0000 base 0  x
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word (x>>1)&0x7fff  ; sym[0]
    0020  c 0002  word high(x)  ; sym[0]
    0023  c 0004  word (x>>0xf)&1  ; sym[0]
    0029          end
)"},
    {"ExternalShiftedRight", " EXTRN x\n DW x SHR 9, x SHR 16, x SHR 0\n",
     R"(  code_bytes 0x0006  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x0025  value_offset 0x0033  value_end 0x0033  module_length 0x0033
  symbol records: 1
    [0] extern global       value 0x0000 base 0  x
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word (x>>9)&0x7f  ; sym[0]
    001f  c 0002  word 0
    0020  c 0004  word x>>0  ; sym[0]
    0024          end
)"},
    {"ExternalModPowerOfTwo", " EXTRN x\n DW x MOD 8\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001d  value_offset 0x002b  value_end 0x002b  module_length 0x002b
  symbol records: 1
    [0] extern global       value 0x0000 base 0  x
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word x&7  ; sym[0]
    001c          end
)"},
    {"CodeLabelHighByte", "st: DW st/256\n",
     R"(  code_bytes 0x0002  data_bytes 0x0000  udata_bytes 0x0000
  symbol_offset 0x001c  value_offset 0x001c  value_end 0x001c  module_length 0x001c
  symbol records: 0
  value records: 0
  loader items from 0x0018:
    0018  c 0000  word high(code)
    001b          end
)"},

};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Values, Relocation, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
