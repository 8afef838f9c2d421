// The fixture builder must lay bytes out exactly as the linker reads them;
// every other test trusts it. These checks compare against bytes worked out
// by hand from the module and library layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/objbuild/object_builder.h"
#include "tools/objbuild/object_text.h"

namespace {

using objbuild::Bytes;
using objbuild::Library;
using objbuild::Module;
namespace op = objbuild::op;
using namespace objbuild;  // symbol types and flags

// Reads a little-endian word: the bytes 2A 00 at offset 18 give 0x002A, which is 42. Nothing
// checks the range, so at + 1 has to lie inside b.
uint16_t word_at(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// The loader items of a module in the default layout: from offset 24 up to
// symbol_offset.
Bytes items_of(const Bytes& module) { return Bytes(module.begin() + 24, module.begin() + word_at(module, 18)); }

// Overwrites in place and does not grow the image, so the caller sizes it in full first. What no
// put touches stays zero, which supplies the expected padding and closing zero entries.
void put(Bytes& image, size_t at, const Bytes& b) {
  for (size_t i = 0; i < b.size(); ++i) image[at + i] = b[i];
}

Bytes str(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A code routine that loads a local data string, calls an external and
// returns, with its string in data and the entry point at its start.
Module hello_module() {
  Module m("HELLO");
  m.global("start", CODE, 0);
  // start has taken index 0, so putc gets 1 and the operand of the call becomes 71 00. A symbol
  // declared ahead of it would shift that index.
  const uint16_t putc = m.external("putc");
  m.local("msg", DATA, 0);
  m.value_record(CODE, 4);
  m.bytes({0x21}).word(op::data(0));
  m.call().word(op::symbol(putc));
  m.bytes({0xC9});
  m.to_data().bytes({'h', 'i', 0});
  m.entry(op::code(0));
  m.end();
  return m;
}

TEST(ObjectBuilder, SmallModuleInDefaultLayoutMatchesHandLaidBytes) {
  // The offsets add up as 24 header bytes + 18 item bytes = 42 for the symbol records, 42 + 3 * 14
  // = 84 for the value record and 84 + 6 = 90 for the end. The header stores value_offset ahead of
  // symbol_offset, so 54 00 comes before 2A 00.
  const Bytes expected = {
      // header
      0x04,
      0x1A,
      'H',
      'E',
      'L',
      'L',
      'O',
      0,
      0,
      0,  // magic, name
      0x07,
      0x00,  // code_bytes: 21 w, call, w, ret
      0x03,
      0x00,  // data_bytes: "hi\0"
      0x00,
      0x00,  // udata_bytes
      0x54,
      0x00,  // value_offset = 42 + 3 * 14
      0x2A,
      0x00,  // symbol_offset = 24 + 18 item bytes
      0x5A,
      0x00,  // value_end = 84 + 6
      0x5A,
      0x00,  // module_length
      // items
      0x10,
      0x21,
      0xB0,
      0x00,  // bytes 21, word data+0
      0xF9,
      0x71,
      0x00,  // call, word symbol 1
      0x10,
      0xC9,  // bytes C9
      0xF5,
      0x12,
      'h',
      'i',
      0x00,  // to data, bytes "hi\0"
      0xF6,
      0xA0,
      0x00,  // entry code+0
      0x00,  // end
      // symbol records
      0x02,
      0x08,
      0x00,
      0x00,
      0x00,
      0x00,
      's',
      't',
      'a',
      'r',
      't',
      0,
      0,
      0,
      0x07,
      0x08,
      0x00,
      0x00,
      0x00,
      0x00,
      'p',
      'u',
      't',
      'c',
      0,
      0,
      0,
      0,
      0x03,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      'm',
      's',
      'g',
      0,
      0,
      0,
      0,
      0,
      // value record
      0x02,
      0x00,
      0x04,
      0x00,
      0x00,
      0x00,
  };
  EXPECT_EQ(hello_module().build(), expected);
}

TEST(ObjectBuilder, SymbolsFirstPutsRecordsBehindHeaderAndItemsAtValueEnd) {
  Module m = hello_module();
  m.symbols_first().udata_size(0x10);
  const Bytes b = m.build();
  const Bytes plain = hello_module().build();
  ASSERT_EQ(b.size(), plain.size());
  EXPECT_EQ(word_at(b, 14), 0x10);
  EXPECT_EQ(word_at(b, 18), 24);       // symbol_offset
  EXPECT_EQ(word_at(b, 16), 24 + 42);  // value_offset
  // The records take 42 + 6 = 48 bytes from offset 24, so the items start at 72, which is
  // value_end. In this layout module_length marks the end of the items, 72 + 18 = 90.
  EXPECT_EQ(word_at(b, 20), 24 + 48);  // value_end
  EXPECT_EQ(word_at(b, 22), 90);
  // records, then the same 18 item bytes
  EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 72), Bytes(plain.begin() + 42, plain.end()));
  EXPECT_EQ(Bytes(b.begin() + 72, b.end()), items_of(plain));
}

TEST(ObjectBuilder, NamesArePaddedOrCutToEightBytes) {
  Module m("LONGMODULENAME");
  m.global("EIGHTCHR", ABS, 1);
  m.local("AB", ABS, 2);
  m.symbol_record(WEAK, 0x28, 3, 0, {'X', 0, 'Y'});
  const Bytes b = m.build();
  EXPECT_EQ(Bytes(b.begin() + 2, b.begin() + 10), str("LONGMODU"));
  // With nothing but the end item, the records start at 25. A record is 14 bytes with its name at
  // offset 6, so the second name is at s + 14 + 6 = s + 20.
  const size_t s = word_at(b, 18);
  EXPECT_EQ(Bytes(b.begin() + s + 6, b.begin() + s + 14), str("EIGHTCHR"));
  EXPECT_EQ(Bytes(b.begin() + s + 20, b.begin() + s + 28), (Bytes{'A', 'B', 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(b.begin() + s + 28, b.begin() + s + 42), (Bytes{8, 0x28, 3, 0, 0, 0, 'X', 0, 'Y', 0, 0, 0, 0, 0}));
}

// A constant 0..15 sits in the low four bits of 30, and -1..-16 in those of 40, stored as -1 - n,
// so -16 gives 4F. The 12-bit form stores n + 2048, low four bits in the first byte and the other
// eight in the second: 16 + 2048 = 0x810 gives 50 81. Beyond -2048..2047 comes F3 with a whole
// word, low byte first.
TEST(ObjectBuilder, OperandFormsAtTheirBoundaries) {
  struct Case {
    const char* what;
    Bytes got, want;
  };
  // Offsets and indexes are split like the 12-bit constants but without the 2048: value 0x123
  // gives 63 12. Code offset 4095 still fits as AF FF, while 4096 moves to F7 and a word.
  // Operators come before their operands, so high(sym 1 + 5) reads 2D, 21, 71 00, 35.
  const Case cases[] = {
      {"const 0", op::constant(0), {0x30}},
      {"const 15", op::constant(15), {0x3F}},
      {"const 16", op::constant(16), {0x50, 0x81}},
      {"const -1", op::constant(0xFFFF), {0x40}},
      {"const -16", op::constant(0xFFF0), {0x4F}},
      {"const -17", op::constant(0xFFEF), {0x5F, 0x7E}},
      {"const 2047", op::constant(2047), {0x5F, 0xFF}},
      {"const -2048", op::constant(0xF800), {0x50, 0x00}},
      {"const 2048", op::constant(2048), {0xF3, 0x00, 0x08}},
      {"const -2049", op::constant(0xF7FF), {0xF3, 0xFF, 0xF7}},
      {"word", op::word(5), {0xF3, 0x05, 0x00}},
      {"zero", op::zero(), {0xF0}},
      {"value 0x123", op::value(0x123), {0x63, 0x12}},
      {"symbol 4095", op::symbol(4095), {0x7F, 0xFF}},
      {"symbol+w", op::symbol_plus(2, 0x1234), {0xD2, 0x00, 0x34, 0x12}},
      {"code 4095", op::code(4095), {0xAF, 0xFF}},
      {"code 4096", op::code(4096), {0xF7, 0x00, 0x10}},
      {"data 0x10", op::data(0x10), {0xB0, 0x01}},
      {"data 0x2000", op::data(0x2000), {0xF8, 0x00, 0x20}},
      {"udata 1", op::udata(1), {0xC1, 0x00}},
      {"udata 0xFFFF", op::udata(0xFFFF), {0xFB, 0xFF, 0xFF}},
      {"code start - 15", op::expr(op::SUB, op::code(0), op::constant(15)), {0x22, 0xA0, 0x00, 0x3F}},
      {"high(sym 1 + 5)",
       op::expr1(op::HIGH, op::expr(op::ADD, op::symbol(1), op::constant(5))),
       {0x2D, 0x21, 0x71, 0x00, 0x35}},
      {"not zero", op::expr1(op::NOT, op::zero()), {0x2B, 0xF0}},
      {"operator 0", op::expr(0, op::zero(), op::zero()), {0x20, 0xF0, 0xF0}},
      {"operator 15", op::expr1(15, op::zero()), {0x2F, 0xF0}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(ObjectBuilder, ItemEncodings) {
  Bytes seventeen;
  for (uint8_t i = 0; i < 17; ++i) seventeen.push_back(i);
  // A literal item starts with 0x10 + (count - 1), so 1F announces 16 bytes, the most it can hold.
  // The seventeenth byte needs a second item, 10 for one byte; the 16 behind it is that byte's
  // value, not a count.
  Bytes split = {0x1F};
  split.insert(split.end(), seventeen.begin(), seventeen.begin() + 16);
  split.insert(split.end(), {0x10, 16});

  struct Case {
    const char* what;
    void (*items)(Module&, const Bytes&);
    Bytes want;  // the item stream, end item included
  };
  // A gap stores its size minus 1 in 12 bits, low four bits first: 4096 becomes 0xFFF, so 8F FF,
  // and 4097 needs a second gap of 1. A word has no lead byte of its own; the operand starts the
  // item. Here symbol+w gets an ADD with constant 0 around it, which keeps its value, while entry,
  // led by F6, takes the same form bare.
  const Case cases[] = {
      {"17 literal bytes split 16 + 1", [](Module& m, const Bytes& b) { m.bytes(b); }, {}},
      {"gap 1", [](Module& m, const Bytes&) { m.gap(1); }, {0x80, 0x00, 0x00}},
      {"gap 4096", [](Module& m, const Bytes&) { m.gap(4096); }, {0x8F, 0xFF, 0x00}},
      {"gap 4097", [](Module& m, const Bytes&) { m.gap(4097); }, {0x8F, 0xFF, 0x80, 0x00, 0x00}},
      {"gap 0", [](Module& m, const Bytes&) { m.gap(0); }, {0x00}},
      {"data at symbol 0x21", [](Module& m, const Bytes&) { m.data_at(0x21); }, {0x91, 0x02, 0x00}},
      {"word of symbol+w is wrapped in an addition",
       [](Module& m, const Bytes&) { m.word(op::symbol_plus(3, 7)); },
       {0x21, 0xD3, 0x00, 0x07, 0x00, 0x30, 0x00}},
      {"word of a constant is the operand itself",
       [](Module& m, const Bytes&) { m.word(op::constant(5)); },
       {0x35, 0x00}},
      {"byte", [](Module& m, const Bytes&) { m.byte(op::constant(5)); }, {0xF1, 0x35, 0x00}},
      {"branch", [](Module& m, const Bytes&) { m.branch(op::code(2)); }, {0xF2, 0xA2, 0x00, 0x00}},
      {"relword", [](Module& m, const Bytes&) { m.relword(op::symbol(0)); }, {0xFA, 0x70, 0x00, 0x00}},
      {"entry", [](Module& m, const Bytes&) { m.entry(op::symbol_plus(0, 1)); }, {0xF6, 0xD0, 0x00, 0x01, 0x00, 0x00}},
      {"switches, call, filler",
       [](Module& m, const Bytes&) { m.to_data().to_code().call().filler(); },
       {0xF5, 0xF4, 0xF9, 0xFF, 0x00}},
      {"own end item, none added", [](Module& m, const Bytes&) { m.end(0x05); }, {0x05}},
      {"raw bytes as they are",
       [](Module& m, const Bytes&) {
         m.raw({0xE7, 0xFC});
       },
       {0xE7, 0xFC, 0x00}},
  };
  for (const Case& c : cases) {
    Module m("M");
    c.items(m, seventeen);
    Bytes want = c.want;
    // An empty want marks the first case, whose stream is computed above. No real stream is empty,
    // since build() adds an end item where the module has none.
    if (want.empty()) {
      want = split;
      want.push_back(0x00);
    }
    EXPECT_EQ(items_of(m.build()), want) << c.what;
  }
}

TEST(ObjectBuilder, DefaultSizesFollowTheSegmentPositions) {
  struct Case {
    const char* what;
    void (*items)(Module&);
    uint16_t code, data;
  };
  // The first case counts 3 + 1 = 4 code bytes and 2 data bytes: each segment keeps its own
  // position, and switching back goes on where it was left.
  const Case cases[] = {
      {"code resumes after data",
       [](Module& m) {
         m.bytes({1, 2, 3}).to_data().bytes({4, 5}).to_code().bytes({6});
       },
       4, 2},
      {"data resumes after code",
       [](Module& m) { m.to_data().bytes({1}).to_code().word(op::zero()).to_data().bytes({2}); }, 2, 2},
      {"a gap counts",
       [](Module& m) {
         m.bytes({1, 2}).gap(10);
       },
       12, 0},
      {"data at a symbol does not count",
       [](Module& m) {
         // data_at leaves the module's own data, so the eight zeros are not counted; to_data
         // returns to position 2 and the last byte makes 3.
         m.to_data().bytes({1, 2}).data_at(0).bytes({0, 0, 0, 0, 0, 0, 0, 0}).to_data().bytes({3});
       },
       0, 3},
      {"each item's own width",
       [](Module& m) {
         // byte, branch and call count 1, relword and word 2, entry and filler 0: 1 + 1 + 1 + 2 +
         // 2 = 7.
         m.byte(op::zero()).branch(op::zero()).call().relword(op::zero()).word(op::zero()).entry(op::zero()).filler();
       },
       7, 0},
      {"items behind the end item do not count",
       [](Module& m) {
         m.bytes({1, 2}).end().bytes({3, 4, 5});
       },
       2, 0},
      {"raw bytes are not followed",
       [](Module& m) {
         // Read as an item, 11 AA BB would be two literal bytes; given through raw, it leaves both
         // sizes at 0.
         m.raw({0x11, 0xAA, 0xBB});
       },
       0, 0},
  };
  for (const Case& c : cases) {
    Module m("M");
    c.items(m);
    const Bytes b = m.build();
    EXPECT_EQ(word_at(b, 10), c.code) << c.what;
    EXPECT_EQ(word_at(b, 12), c.data) << c.what;
    EXPECT_EQ(word_at(b, 14), 0) << c.what;
  }
}

TEST(ObjectBuilder, HeaderOverridesAndPadding) {
  Module m("M");
  m.local("x", ABS, 0);
  m.bytes({1, 2, 3});
  const Bytes plain = m.build();  // 24 + 5 item bytes + 14
  ASSERT_EQ(plain.size(), 43u);

  Module padded = m;
  // 43 is rounded up to the next multiple of 16, which is 48, with five zeros at the end;
  // module_length is the one header word that changes with it.
  padded.pad_to(16);
  const Bytes p = padded.build();
  ASSERT_EQ(p.size(), 48u);
  EXPECT_EQ(word_at(p, 22), 48);
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 22), Bytes(plain.begin(), plain.begin() + 22));
  EXPECT_EQ(Bytes(p.begin() + 43, p.end()), Bytes(5, 0));

  Module damaged = m;
  damaged.magic(0xF0FE).module_length(0).code_size(0x100).data_size(7).udata_size(9);
  damaged.override_symbol_offset(100).override_value_offset(115).override_value_end(1);
  const Bytes d = damaged.build();
  EXPECT_EQ(d.size(), plain.size());
  // Indexed by header word. Words 1 to 4 hold the name and are skipped, so their zeros mean
  // nothing; value_offset is word 8 and symbol_offset word 9, hence 115 ahead of 100.
  const uint16_t fields[] = {0xF0FE, 0, 0, 0, 0, 0x100, 7, 9, 115, 100, 1, 0};
  for (size_t i = 0; i < 12; ++i) {
    if (i >= 1 && i <= 4) continue;  // name bytes
    EXPECT_EQ(word_at(d, 2 * i), fields[i]) << "header word " << i;
  }
  EXPECT_EQ(Bytes(d.begin() + 24, d.end()), Bytes(plain.begin() + 24, plain.end()));
}

TEST(ObjectBuilder, ObjectFilePutsModulesBackToBack) {
  Module a("A"), b("B");
  a.global("a", CODE, 0);
  a.bytes({0xC9});
  b.pad_to(32);
  const Bytes f = object_file({a, b}, {0xAA, 0xBB});
  const Bytes ab = a.build(), bb = b.build();
  ASSERT_EQ(f.size(), ab.size() + 32 + 2);
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 41), ab);
  EXPECT_EQ(word_at(f, 22), 41);  // the second module starts module_length bytes in
  EXPECT_EQ(Bytes(f.begin() + 41, f.begin() + 73), bb);
  EXPECT_EQ(Bytes(f.end() - 2, f.end()), (Bytes{0xAA, 0xBB}));
}

TEST(ObjectBuilder, DefinedNamesLeaveOutReferences) {
  Module m("M");
  m.global("code", CODE, 0);
  m.external("ext", 10);
  m.global("cmn0", COMMON, 0);
  m.global("cmn6", COMMON, 6);
  m.local("loc", CODE, 1);
  m.global("weak", WEAK, 1);
  // Flags 0x28 include the global bit 0x08 and count as a definition; 0x20 lacks it, so nonglob is
  // left out. cmn0 is global too, but a COMMON symbol with value 0 is treated as a reference.
  m.symbol_record(CODE, 0x28, 5, 0, name8("root"));
  m.symbol_record(CODE, 0x20, 5, 0, name8("nonglob"));
  EXPECT_EQ(m.defined_names(), (std::vector<std::string>{"code", "cmn6", "weak", "root"}));
}

// Module A (41 bytes) and module B (53 bytes), one block each.
Module lib_a() {
  Module a("A");
  a.global("a", CODE, 0);
  a.bytes({0xC9});
  return a;
}
Module lib_b() {
  Module b("B");
  b.global("bsym", CODE, 0);
  b.external("a");
  return b;
}

// A directory entry is ten bytes: the padded name, then the module's block number, low byte first,
// in units of 128 bytes.
Bytes entry_bytes(const std::string& name, uint16_t block) {
  Bytes e = name8(name);
  put_word(e, block);
  return e;
}

TEST(LibraryBuilder, OneHundredThreeEntriesTakeTwoChainedDirectoryBlocks) {
  // Names passed to add replace the module's own, so a is not listed. These 102 fill the first
  // directory block, 4 + 102 * 10 = 1024 bytes, and push bsym into a second.
  std::vector<std::string> names;
  for (int i = 0; i < 102; ++i) names.push_back("n" + std::to_string(100 + i));
  Library lib;
  lib.add(lib_a(), names).add(lib_b());
  const Bytes got = lib.build();

  Bytes want(18 * 128, 0);  // directory blocks 0-7 and 8-15, A at 16, B at 17
  // The first directory block starts with F0 F3, the second with zeros. The word behind that is
  // the block of the following directory, 8 here, and 0 ends the chain.
  put(want, 0, {0xF0, 0xF3, 0x08, 0x00});
  for (int i = 0; i < 102; ++i) put(want, 4 + 10 * i, entry_bytes(names[i], 16));
  put(want, 1024, {0x00, 0x00, 0x00, 0x00});
  put(want, 1028, entry_bytes("bsym", 17));
  put(want, 2048, lib_a().build());
  put(want, 2176, lib_b().build());
  EXPECT_EQ(got, want);
  EXPECT_EQ(lib.directory_count(), 2u);
  EXPECT_EQ(lib.module_block(1), 17);
}

TEST(LibraryBuilder, ExactlyOneHundredTwoEntriesFillOneBlockWithoutTerminator) {
  std::vector<std::string> names;
  for (int i = 0; i < 102; ++i) names.push_back("x" + std::to_string(i));
  Library lib;
  lib.add(lib_a(), names);
  const Bytes got = lib.build();
  ASSERT_EQ(got.size(), 9u * 128);
  EXPECT_EQ(word_at(got, 2), 0);  // no further block
  // The last entry starts at 4 + 101 * 10 = 1014 and ends at 1024, where module A begins. A full
  // block has no room for a closing zero entry, so a reader must stop at the block's size too.
  EXPECT_EQ(Bytes(got.begin() + 1014, got.begin() + 1024), entry_bytes("x101", 8));
  EXPECT_EQ(Bytes(got.begin() + 1024, got.begin() + 1024 + 41), lib_a().build());
}

TEST(LibraryBuilder, DirectoryBreakBehindModulesWithRawEntryAndLoop) {
  Library lib;
  // entry stores its number without tying it to a module: this library ends at block 17, yet 99 is
  // written as given.
  lib.add(lib_a(), {"X", "Y"}).break_directory().add(lib_b(), {"Z"}).entry("ODD", 99);
  // The second directory, index 1, lands at block 10 behind A and B. The override makes it point
  // at itself; the first directory's link to 10 is the computed one.
  lib.directories_after_modules().next_block_override(1, 10);
  const Bytes got = lib.build();

  Bytes want(10 * 128 + 1024, 0);  // dir at 0, A at 8, B at 9, second dir at 10
  put(want, 0, {0xF0, 0xF3, 0x0A, 0x00});
  put(want, 4, entry_bytes("X", 8));
  put(want, 14, entry_bytes("Y", 8));  // then a zero entry ends the directory
  put(want, 8 * 128, lib_a().build());
  put(want, 9 * 128, lib_b().build());
  put(want, 1280, {0x00, 0x00, 0x0A, 0x00});  // next_block names itself
  put(want, 1284, entry_bytes("Z", 9));
  put(want, 1294, entry_bytes("ODD", 99));
  EXPECT_EQ(got, want);
}

TEST(LibraryBuilder, EntryOrderIsIndependentOfModuleOrder) {
  Library lib;
  const size_t a = lib.add_module(lib_a());
  const size_t b = lib.add_module(lib_b());
  // Blocks follow the order of add_module, entries the order of entry_for, so bsym with block 9
  // comes before a with block 8.
  lib.entry_for(b, "bsym").entry_for(a, "a");
  const Bytes got = lib.build();
  EXPECT_EQ(Bytes(got.begin() + 4, got.begin() + 24), [] {
    Bytes e = entry_bytes("bsym", 9);
    const Bytes second = entry_bytes("a", 8);
    e.insert(e.end(), second.begin(), second.end());
    return e;
  }());
  // The third slot is empty: add_module lists no names by itself, unlike add.
  EXPECT_EQ(Bytes(got.begin() + 24, got.begin() + 34), Bytes(10, 0));
  EXPECT_EQ(Bytes(got.begin() + 1024, got.begin() + 1024 + 41), lib_a().build());
}

TEST(ObjectText, DescribesTheSameModuleAsTheBuilder) {
  const std::string text = R"(
; the routine of hello_module(), in text
module HELLO
  global start code 0
  extern putc
  local  msg   data 0
  value  code 4
  bytes 21
  word data+0
  call
  word putc
  bytes c9
  to-data
  bytes "hi\0"
  entry code
  end
)";
  const auto r = compile_text(text);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(r.library);
  EXPECT_EQ(r.bytes, hello_module().build());
}

TEST(ObjectText, OperandsAndExpressions) {
  const std::string text = R"(
module M
  word (sub code+0 15)
  byte (low (add target+2 const 0x1234))
  branch sym 0
  relword (op 15 zero)
  word (raw fe)
  word value 3
  entry word 7
  symbols-first
  global target code 5 ; declared after its use
)";
  Module m("M");
  // target is the sole symbol, so its index is 0 in both descriptions, although the text uses it
  // first and declares it on its last line.
  m.global("target", CODE, 5);
  m.word(op::expr(op::SUB, op::code(0), op::constant(15)));
  m.byte(op::expr1(op::LOW, op::expr(op::ADD, op::symbol_plus(0, 2), op::constant(0x1234))));
  m.branch(op::symbol(0));
  m.relword(op::expr1(15, op::zero()));
  m.word({0xFE});
  m.word(op::value(3));
  m.entry(op::word(7));
  m.symbols_first();
  const auto r = compile_text(text);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.bytes, m.build());
}

TEST(ObjectText, LibraryWithNamesAndDirectoryControls) {
  const std::string text = R"(
library
module A
  names X Y
  global a code 0
  bytes c9
module B
  global bsym code 0
  extern a
dir-break
entry-for A late
dir-entry ODD 99
dirs-after-modules
next-block 1 10
)";
  Library lib;
  const size_t a = lib.add_module(lib_a());
  const size_t b = lib.add_module(lib_b());
  // A's names line replaces its own a, while B has no such line and gets bsym from its
  // definitions. dir-break closes the first directory, so late and ODD go to the second.
  lib.entry_for(a, "X").entry_for(a, "Y").entry_for(b, "bsym").break_directory();
  lib.entry_for(a, "late").entry("ODD", 99).directories_after_modules().next_block_override(1, 10);
  const auto r = compile_text(text);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.library);
  EXPECT_EQ(r.bytes, lib.build());
}

TEST(ObjectText, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Lines count from 1, and a text without a module is reported at the line behind its last
  // newline, so a single newline gives 2. Directory blocks count from 0, so a library with one
  // directory has no block 1.
  const Case cases[] = {
      {"module M\n  word nosuch\n", "t.txt:2: no symbol 'nosuch' in module M"},
      {"bytes 00\n", "t.txt:1: 'bytes' outside a module"},
      {"module M\n  global x code\n", "t.txt:2: missing value"},
      {"module M\n  bytes 1\n", "t.txt:2: bad hex bytes '1'"},
      {"module M\n  word (add 1)\n", "t.txt:2: unexpected ')'"},
      {"module M\n  data-at 4096\n", "t.txt:2: index 4096 is beyond the 12-bit forms (0..4095)"},
      {"module M\nlibrary\n", "t.txt:2: library must come before the first module"},
      {"library\nmodule M\nnext-block 1 8\n", "t.txt:3: directory block 1 does not exist (1 in this library)"},
      {"module M\ndir-break\n", "t.txt:2: dir-break is allowed in a library only"},
      {"\n", "t.txt:2: no module described"},
  };
  for (const Case& c : cases) {
    const auto r = compile_text(c.text, "t.txt");
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

}  // namespace
