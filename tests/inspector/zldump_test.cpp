// zldump end to end: the full dump, the name list, the link view, and
// damaged files; and the text of operands.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "inspector/operand_text.h"
#include "objfmt/items.h"
#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"
#include "z80link/version.h"

namespace {

using objbuild::Bytes;
using objbuild::Library;
using objbuild::Module;
using testsupport::RunResult;
using testsupport::Sandbox;
namespace op = objbuild::op;

// Builds object files and libraries in memory, writes them to a sandbox, runs zldump on them and
// compares exit status, error text and output with what is expected. Program and test share one
// Sandbox, so files are named without a directory. Small builder functions supply the inputs, and
// with_word() and cut_to() damage them at known offsets, so a change to what is built also moves
// the offsets in the expected texts. The OperandText cases skip the program and call the decoder
// and operand_text() directly.
RunResult zldump(const Sandbox& box, const std::vector<std::string>& args) { return box.run(ZLDUMP_PATH, args); }

// The expected dump depends on the order of the calls here: symbols are numbered as they are
// added, start 0, putc 1, msg 2, and op::symbol(0) below relies on start being first.
Module hello() {
  Module m("HELLO");
  m.global("start", objbuild::CODE, 0);
  const uint16_t putc = m.external("putc");
  m.local("msg", objbuild::DATA, 0);
  m.value_record(objbuild::CODE, 4);
  m.bytes({0x21}).word(op::data(0));
  m.call().word(op::symbol(putc));
  // The subtraction is the left operand of the shift, so the dump shows (putc-start)>>8. The item
  // takes 8 bytes in the file, 1fh up to 27h, but adds only one byte of code.
  m.byte(op::expr(op::SHR, op::expr(op::SUB, op::symbol(putc), op::symbol(0)), op::constant(8)));
  m.branch(op::symbol_plus(putc, 3));
  m.to_data().bytes({'h', 'i', 0});
  m.entry(op::code(0));
  return m;
}

// The offsets can be recomputed: items start at 18h and the end item is at 34h, so symbols start
// at 35h; three records of 14 bytes lead to 5fh, and one value record of 6 bytes to 65h, the
// module length.
TEST(Zldump, DumpsHeaderRecordsAndItemsOnePerLine) {
  Sandbox box;
  box.write("hello.o", hello().build());
  const RunResult r = zldump(box, {"hello.o"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.output,
            "hello.o: object file, 1 module\n"
            "\n"
            "module HELLO at offset 0x0 (object module, magic 0x1a04)\n"
            "  code_bytes 0x0008  data_bytes 0x0003  udata_bytes 0x0000\n"
            "  symbol_offset 0x0035  value_offset 0x005f  value_end 0x0065  module_length 0x0065\n"
            "  symbol records: 3\n"
            "    [0] code   global       value 0x0000 base 0  start\n"
            "    [1] extern global       value 0x0000 base 0  putc\n"
            "    [2] data   local        value 0x0000 base 0  msg\n"
            "  value records: 1\n"
            "    [0] code   flags 0x00 value 0x0004 base 0\n"
            "  loader items from 0x0018:\n"
            "    0018  c 0000  bytes 21\n"
            "    001a  c 0001  word data\n"
            "    001c  c 0003  call\n"
            "    001d  c 0004  word putc  ; sym[1]\n"
            "    001f  c 0006  byte (putc-start)>>8  ; sym[1] sym[0]\n"
            "    0027  c 0007  branch putc+3  ; sym[1]\n"
            "    002c  c 0008  data\n"
            "    002d  d 0000  bytes 68 69 00\n"
            "    0031  d 0003  entry code\n"
            "    0034          end\n");
}

TEST(Zldump, DumpsALibraryDirectoryAndListsNames) {
  Sandbox box;
  Library lib;
  Module a("A");
  a.global("a1", objbuild::CODE, 2);
  a.global("a2", objbuild::DATA, 0x10);
  a.external("b1");
  a.external("big", 0x20);
  Module b("B");
  b.global("b1", objbuild::ABS, 0x1234);
  b.global("w", objbuild::WEAK, 5);
  lib.add(a).add(b);
  box.write("l.lib", lib.build());
  RunResult r = zldump(box, {"-s", "l.lib"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            "A:\n0002 T a1\n0010 D a2\n     U b1\n0020 U big\n"
            "B:\n1234 A b1\n0005 W w\n");
  r = zldump(box, {"l.lib"});
  EXPECT_EQ(r.status, 0);
  // Only the directory and the first module's heading are compared word for word. Blocks are 128
  // bytes, so block 8 is at 400h and block 9 at 480h. Externals add no directory entries, which
  // leaves four names.
  const std::string head =
      "l.lib: library, 2 modules\n"
      "\n"
      "directory block 0 at offset 0x0: magic 0xf3f0  next_block 0  entries 4  (an entry of block 0 ends the "
      "directory)\n"
      "  [0] a1       block 8 (offset 0x400)\n"
      "  [1] a2       block 8 (offset 0x400)\n"
      "  [2] b1       block 9 (offset 0x480)\n"
      "  [3] w        block 9 (offset 0x480)\n"
      "\n"
      "module A at offset 0x400 (object module, magic 0x1a04)\n";
  EXPECT_EQ(r.output.substr(0, head.size()), head);
  EXPECT_NE(r.output.find("module B at offset 0x480"), std::string::npos);
}

// Makes a one-byte module that defines its own name at code offset 0 and asks for each name in
// needs, so it adds one entry to a library's directory.
Module routine(const std::string& name, const std::vector<std::string>& needs = {}) {
  Module m(name);
  m.global(name, objbuild::CODE, 0);
  m.bytes({0xC9});
  for (const std::string& n : needs) m.external(n);
  return m;
}

// getc lies before gets, which needs it: the walk passes getc first.
TEST(Zldump, WhyTellsWhatTheWalkTakesAndWhatItPassedOver) {
  Sandbox box;
  Module prog("MAIN");
  prog.global("main", objbuild::CODE, 0);
  prog.external("gets");
  prog.external("nowhere");
  box.write("prog.o", prog.build());
  Library lib;
  // gets is taken for MAIN, and only then are getc and putc wanted. putc lies behind it and is
  // still met, in block 10; getc at entry 0 has gone by and stays undefined. Another order gives
  // another report.
  lib.add(routine("getc")).add(routine("gets", {"getc", "putc"})).add(routine("putc"));
  box.write("c.lib", lib.build());
  const RunResult r = zldump(box, {"--why", "prog.o", "c.lib"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.output,
            "prog.o: read whole\n"
            "  module prog.o(MAIN)\n"
            "c.lib: library, walked once\n"
            "  takes c.lib(gets) (block 9) for \"gets\", wanted by prog.o(MAIN)\n"
            "  takes c.lib(putc) (block 10) for \"putc\", wanted by c.lib(gets)\n"
            "undefined after pass 1:\n"
            "  \"nowhere\", wanted by prog.o(MAIN)\n"
            "  \"getc\", wanted by c.lib(gets)\n"
            "    c.lib(getc) defines it at entry 0 of the walk; the walk had passed it when c.lib(gets) was taken at "
            "entry 1 (put the definer behind it)\n");
  // The linker itself agrees: getc and nowhere are undefined.
  const RunResult link = box.run_linker({"prog.o", "c.lib"});
  EXPECT_NE(link.output.find("Undefined symbol: getc"), std::string::npos);
}

// A library that gives nothing is named too: the walk went past every module.
TEST(Zldump, WhyTellsALibraryThatGaveNothing) {
  Sandbox box;
  Module prog("MAIN");
  prog.global("main", objbuild::CODE, 0);
  prog.external("putc");
  box.write("prog.o", prog.build());
  Library math;
  math.add(routine("mul")).add(routine("div"));
  box.write("math.lib", math.build());
  Library io;
  io.add(routine("putc"));
  box.write("io.lib", io.build());
  const RunResult r = zldump(box, {"--why", "prog.o", "math.lib", "io.lib"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.output,
            "prog.o: read whole\n"
            "  module prog.o(MAIN)\n"
            "math.lib: library, walked once\n"
            "  takes nothing: no module defines a name wanted then\n"
            "io.lib: library, walked once\n"
            "  takes io.lib(putc) (block 8) for \"putc\", wanted by prog.o(MAIN)\n"
            "no name stays undefined\n");
}

// The linker's message arrives on the normal output with a "linker: " prefix, zldump's own line on
// the error output. rfind with position 0 matches only at the start, so it tests for a prefix.
TEST(Zldump, WhyShowsTheLinkersMessageWhenPassOneStops) {
  Sandbox box;
  box.write("junk.o", std::string("not an object file at all, really"));
  const RunResult r = zldump(box, {"--why", "junk.o"});
  EXPECT_EQ(r.status, 1);
  // The linker's own message, each line marked as the linker's.
  EXPECT_EQ(r.output.rfind("linker: file: junk.o", 0), 0u) << r.output;
  EXPECT_NE(r.output.find("Not an object file!\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.errors, "zldump: the link stops in pass 1 (the linker's message is above)\n");
}

TEST(Zldump, HelpAndVersion) {
  Sandbox box;
  RunResult r = zldump(box, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.substr(0, r.output.find('\n')),
            "zldump - inspector: shows what is inside 8080/Z80 object files and libraries");
  r = zldump(box, {"--version"});
  EXPECT_EQ(r.output, std::string("zldump (z80link) ") + Z80LINK_VERSION + "\n");
  EXPECT_EQ(zldump(box, {}).status, 1);
}

struct Damage {
  std::string name;
  Bytes file;
  std::string message;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Stores w low byte first in a copy, so the caller's bytes stay as they were; at + 1 must lie
// inside b, as nothing checks it. For 4000 (0FA0h) at 12 it writes A0h to 12 and 0Fh to 13.
Bytes with_word(Bytes b, size_t at, uint16_t w) {
  b[at] = static_cast<uint8_t>(w & 0xFF);
  b[at + 1] = static_cast<uint8_t>(w >> 8);
  return b;
}

// Keeps the first n bytes; an n beyond the size would append zeros instead. hello() cut to 40h
// ends inside its first symbol record, which runs from 35h up to 43h.
Bytes cut_to(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

Bytes looping_library() {
  Library l;
  const size_t a = l.add_module(routine("a"));
  // With the entry for a itself this makes 205 names, enough to carry the directory past its first
  // block.
  for (int i = 0; i < 204; ++i) l.entry_for(a, "n" + std::to_string(i));
  // Directory block 1 is itself stored at block 8, offset 400h, so its next field at 402h now
  // leads back to itself.
  l.next_block_override(1, 8);
  return l.build();
}

class DamagedFile : public testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsReportedWithTheFileAndPlace) {
  Sandbox box;
  box.write("bad", GetParam().file);
  // Both the full dump and the name list must report the same fault, with the same text and
  // status.
  for (const char* mode : {"", "-s"}) {
    std::vector<std::string> args{"bad"};
    if (*mode) args.insert(args.begin(), mode);
    const RunResult r = zldump(box, args);
    EXPECT_EQ(r.status, 1) << mode;
    EXPECT_EQ(r.errors, "zldump: bad" + GetParam().message + "\n") << mode;
  }
}

// The FDh added to hello() lands at 34h, where its end item was. With symbols first, three 14-byte
// records from 18h put the value records at 42h, and the changed word makes them reach to 7000h,
// past the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedFile,
    testing::Values(Damage{"Empty", {}, ": not an object file, root-symbol module or library"},
                    Damage{"RecordsCut", cut_to(hello().build(), 0x40),
                           ": at offset 0x35: symbol records cut off by the end of the file"},
                    Damage{"BadItem", hello().raw({0xFD}).build(), ": at offset 0x34: unknown loader item 0xfd"},
                    Damage{"ValueEndPastTheFile", with_word(hello().symbols_first().build(), 20, 0x7000),
                           ": at offset 0x42: value records cut off by the end of the file"},
                    Damage{"DirectoryLoop", looping_library(),
                           ": at offset 0x402: directory chain comes back to block 8"},
                    Damage{"EntryOutsideTheFile", with_word(Library().add(routine("a")).build(), 12, 4000),
                           ": at offset 0x4: entry \"a\" points to block 4000, outside the file"}),
    [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

// Operand texts: what a reader of the dump sees for each form.
struct TextCase {
  std::string name;
  Bytes operand;
  std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class OperandText : public testing::TestWithParam<TextCase> {};

TEST_P(OperandText, ReadsAsWritten) {
  objbuild::Module m("M");
  m.word(GetParam().operand);
  const Bytes mod = m.build();
  // Skips the 24-byte header, so the first item decoded is the word just added. The decoder is
  // given a pointer into mod, which has to stay alive while d reads.
  objfmt::ItemDecoder d(mod.data() + 24, mod.size() - 24);
  objfmt::Item item;
  objfmt::FormatError e;
  ASSERT_TRUE(d.next(item, e)) << e.message;
  std::vector<objfmt::SymbolRecord> symbols(2);
  symbols[0].name = objfmt::name_from("a");
  symbols[1].name = objfmt::name_from("b");
  std::vector<uint16_t> slots;
  EXPECT_EQ(zldump::operand_text(item.operand, symbols, slots), GetParam().text);
}

// Operators get parentheses only where the meaning would change: a+b*2 needs none, but a-(b-1)
// does, since with a = 10 and b = 4 it is 7 while a-b-1 is 5. FFFDh is shown as a signed 16-bit
// number: 65533 - 65536 = -3.
INSTANTIATE_TEST_SUITE_P(
    Forms, OperandText,
    testing::Values(
        TextCase{"SmallConstantInDecimal", op::constant(7), "7"},
        TextCase{"LargeConstantInHex", op::word(0x1234), "0x1234"},
        TextCase{"NegativeShortForm", op::constant(0xFFFD), "-3"}, TextCase{"CodeOffset", op::code(0x12), "code+0x12"},
        TextCase{"UdataLongForm", op::udata(0x5000), "udata+0x5000"}, TextCase{"ValueSlot", op::value(2), "val[2]"},
        TextCase{"SymbolOutsideTheRecords", op::symbol(9), "sym[9]"},
        TextCase{"DifferenceShifted",
                 op::expr(op::SHR, op::expr(op::SUB, op::symbol(0), op::symbol(1)), op::constant(8)), "(a-b)>>8"},
        TextCase{"ProductInsideSum",
                 op::expr(op::ADD, op::symbol(0), op::expr(op::MUL, op::symbol(1), op::constant(2))), "a+b*2"},
        TextCase{"RightNestedDifference",
                 op::expr(op::SUB, op::symbol(0), op::expr(op::SUB, op::symbol(1), op::constant(1))), "a-(b-1)"},
        TextCase{"HighOfSum", op::expr1(op::HIGH, op::expr(op::ADD, op::symbol(0), op::constant(1))), "high(a+1)"},
        TextCase{"NotOfSum", op::expr1(op::NOT, op::expr(op::ADD, op::symbol(0), op::constant(1))), "~(a+1)"},
        TextCase{"SymbolPlusAsWordItem", op::symbol_plus(1, 0x10), "b+0x10+0"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// Code that called itself once for each of the 100000 levels could run out of stack here, whether
// while decoding or while writing the text.
TEST(OperandTextDeep, AnExpressionNestedThousandsDeepIsWrittenOut) {
  Sandbox box;
  Bytes deep(100000, 0x2B);  // NOT, again and again
  deep.push_back(0x31);
  Module m("DEEP");
  m.raw(deep);
  box.write("deep.o", m.build());
  const RunResult r = zldump(box, {"deep.o"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("word " + std::string(100000, '~') + "1\n"), std::string::npos);
}

}  // namespace
