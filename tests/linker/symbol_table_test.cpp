// The symbol table: bucket hash, lookup on eight characters, and what
// enter_symbols does when a global name is met a second time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "linker/pass1/symbol_table.h"
#include "tests/linker/pass1_support.h"

namespace {

using linker::SymbolEntry;
using objbuild::Bytes;
using objbuild::Module;
using pass1test::list_holding;
using pass1test::names_on;
using pass1test::Pass1Context;
using namespace objbuild;  // symbol types and flags

// ---- hash and lookup ----

TEST(SymbolHash, BucketOfKnownNames) {
  // The seven-case table covers a short name, the empty name, names cut at eight characters and a
  // name with a NUL inside.
  struct Case {
    std::string name;
    unsigned bucket;
  };
  // The hash starts at 0, and for each character it rotates the eight-bit sum left by three and
  // adds the character. For "abc": 0x61, rotated to 0x0B, plus 0x62 is 0x6D (109, the "ab" row);
  // rotated to 0x6B, plus 0x63 is 0xCE (206). Carries out of eight bits are dropped: the fifth
  // letter of "abcdefgh" gives 0xD6 + 0x65 = 0x13B, kept as 0x3B.
  const Case cases[] = {
      {"abc", 206},
      {"a", 97},
      {"", 0},
      {"abcdefgh", 107},
      {"abcdefghi", 107},
      {"abcdefghXYZ", 107},
      {std::string("ab\0cd", 5), 109},  // stops at the NUL: the hash of "ab"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(linker::hash_name(std::string_view(c.name)), c.bucket);
    // A string and the name field made from it must land in the same bucket, or a symbol entered
    // under one form would be missed when looked up under the other.
    EXPECT_EQ(linker::hash_name(linker::name_from(c.name)), c.bucket);
  }
}

// 0xC1 has its two top bits set, and the rotation has to bring them back in at the bottom, as bits
// 2 and 1 of 0x0E.
TEST(SymbolHash, CharactersAboveSevenBitsAddAsUnsigned) {
  // rotate(0) + 0xC1 = 0xC1; rotate(0xC1) = 0x0E, + 0x01 = 0x0F
  EXPECT_EQ(linker::hash_name(std::string_view("\xC1\x01")), 0x0F);
}

// Both symbols are absolute, so their values are entered without an offset and 1 or 2 tells which
// entry a lookup reached.
TEST(SymbolLookup, ComparesAtMostEightCharacters) {
  Pass1Context p;
  Module m("M");
  m.global("abcdefgh", ABS, 1);
  m.global("AB", ABS, 2);
  p.enter(m);

  struct Case {
    std::string lookup;
    int value;  // -1: not found
  };
  // Past eight characters the lookup name is ignored, but a shorter or longer name within the
  // eight is a different one: "abcdefg" ends where the entry still has 'h', and "ABC" goes on
  // where the entry has ended. Case counts too.
  const Case cases[] = {
      {"abcdefgh", 1},
      {"abcdefghij", 1},
      {"abcdefgX", -1},
      {"abcdefg", -1},
      {"AB", 2},
      {"ab", -1},
      {"A", -1},
      {"ABC", -1},
      {std::string("AB\0\0\0\0\0\0", 8), 2},
      {std::string("AB\0junk", 7), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lookup);
    SymbolEntry* e = p.find(c.lookup);
    // The entries hold 1 and 2, so a negative number is free to stand for a lookup that must
    // return null.
    if (c.value < 0) {
      EXPECT_EQ(e, nullptr);
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->value, c.value);
    }
  }
}

TEST(SymbolLookup, NameFieldsOfEightCharactersAndPaddedNames) {
  Pass1Context p;
  Module m("M");
  // Eight characters and no NUL; two characters and six NULs; two characters,
  // a NUL and bytes behind it that no comparison reaches.
  m.symbol_record(ABS, GLOBAL, 0x11, 0, Bytes{'L', 'O', 'N', 'G', 'N', 'A', 'M', 'E'});
  m.symbol_record(ABS, GLOBAL, 0x22, 0, Bytes{'A', 'B', 0, 0, 0, 0, 0, 0});
  m.symbol_record(ABS, GLOBAL, 0x33, 0, Bytes{'C', 'D', 0, 'x', 'y', 0, 0, 0});
  p.enter(m);

  ASSERT_NE(p.find("LONGNAME"), nullptr);
  EXPECT_EQ(p.sym("LONGNAME").value, 0x11);
  EXPECT_EQ(pass1test::entry_name(p.find("LONGNAME")), "LONGNAME");
  ASSERT_NE(p.find("AB"), nullptr);
  EXPECT_EQ(p.sym("AB").value, 0x22);
  ASSERT_NE(p.find("CD"), nullptr);
  EXPECT_EQ(p.sym("CD").value, 0x33);
  // The third character decides: 'x' is compared with the NUL that ends the stored name, although
  // the record carried an 'x' behind that NUL.
  EXPECT_EQ(p.find("CDxy"), nullptr);

  // The same names met again are the same entries.
  Module again("AGAIN");
  again.global("LONGNAMEplus", ABS, 0x99);  // cut to LONGNAME by the builder
  again.global("AB", ABS, 0x99);
  again.global("CD", ABS, 0x99);
  p.enter(again, "b.o");
  // Absolute against absolute warns and keeps the first entry, so three warnings show that each of
  // the three names was found again and not entered a second time.
  EXPECT_EQ(p.messages(),
            "file: b.o(AGAIN) LONGNAME multiply defined\n"
            "file: b.o(AGAIN) AB multiply defined\n"
            "file: b.o(AGAIN) CD multiply defined\n");
  EXPECT_EQ(p.sym("LONGNAME").value, 0x11);
}

TEST(SymbolTable, LinkerDefinedSymbolsStartTheirLists) {
  Pass1Context p;
  const linker::SymbolTable& st = p.ctx.symbols;
  // The ends of the code, data and udata lists are named symbols that can also be looked up, so
  // names_on shows them, while the ends of the abs list do not appear in its names.
  EXPECT_EQ(names_on(st.corg), (std::vector<std::string>{"_Corg_", "_Cend_"}));
  EXPECT_EQ(names_on(st.dorg), (std::vector<std::string>{"_Dorg_", "_Dend_"}));
  EXPECT_EQ(names_on(st.uorg), (std::vector<std::string>{"_Uorg_", "_Uend_"}));
  const char* names[] = {"_Corg_", "_Cend_", "_Dorg_", "_Dend_", "_Uorg_", "_Uend_"};
  const uint8_t types[] = {CODE, CODE, DATA, DATA, UDATA, UDATA};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    SymbolEntry* e = p.find(names[i]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, types[i]);
    EXPECT_EQ(e->value, 0);
    // Zero flags set these six apart from symbols that come from modules, which are entered only
    // with the global bit and keep it.
    EXPECT_EQ(e->flags, 0);
  }
  EXPECT_EQ(st.corg, p.find("_Corg_"));
  EXPECT_EQ(st.uend, p.find("_Uend_"));
}

// ---- entering new names ----

TEST(EnterSymbols, NewEntriesGoToTheListOfTheirTypeWithSegmentOffsets) {
  // The running sizes are what earlier modules have used of each segment, so they are the offset
  // at which this module's part begins.
  Pass1Context p;
  p.ctx.code_size = 0x100;
  p.ctx.data_size = 0x200;
  p.ctx.udata_size = 0x300;
  Module m("M");
  struct Case {
    const char* name;
    uint8_t type;
    uint16_t expected;
    const char* list;
  };
  // Only code, data and udata values are moved: code 0x10 becomes 0x100 + 0x10 = 0x110. A common
  // or external value is kept as it is. Types with no list of their own, unknown codes among them,
  // go to the abs list but keep their type byte.
  const Case cases[] = {
      {"abs", ABS, 0x10, "abs"},          {"code", CODE, 0x110, "code"}, {"data", DATA, 0x210, "data"},
      {"common", COMMON, 0x10, "common"}, {"rel", REL, 0x10, "abs"},     {"root", ROOT, 0x10, "abs"},
      {"extern", EXTERN, 0x10, "extern"}, {"weak", WEAK, 0x10, "abs"},   {"udata", UDATA, 0x310, "udata"},
      {"zero", 0, 0x10, "abs"},           {"ten", 10, 0x10, "abs"},      {"ff", 0xFF, 0x10, "abs"},
  };
  for (const Case& c : cases) m.global(c.name, c.type, 0x10, 3);
  p.enter(m);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SymbolEntry* e = p.find(c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, c.type);
    EXPECT_EQ(e->value, c.expected);
    EXPECT_EQ(e->flags, GLOBAL);
    EXPECT_EQ(list_holding(p.ctx.symbols, e), c.list);
  }
  EXPECT_EQ(p.messages(), "");
}

TEST(EnterSymbols, SegmentOffsetsWrapModulo65536) {
  Pass1Context p;
  p.ctx.code_size = 0xFFF0;
  p.ctx.data_size = 0xFFFF;
  p.ctx.udata_size = 0x8000;
  Module m("M");
  // The sums are cut to 16 bits without a message: 0xFFF0 + 0x20 = 0x10010 becomes 0x0010, 0xFFFF
  // + 1 becomes 0, and 0x8000 + 0x8001 = 0x10001 becomes 1.
  m.global("c", CODE, 0x20);
  m.global("d", DATA, 0x01);
  m.global("u", UDATA, 0x8001);
  p.enter(m);
  EXPECT_EQ(p.sym("c").value, 0x0010);
  EXPECT_EQ(p.sym("d").value, 0x0000);
  EXPECT_EQ(p.sym("u").value, 0x0001);
}

TEST(EnterSymbols, RootFlagReadsAsTypeSixWhateverTheTypeByte) {
  Pass1Context p;
  p.ctx.code_size = 0x100;
  Module m("M");
  // 0x28 is the root bit 0x20 with the global bit 0x08. The root bit overrides the type byte
  // before the offset is chosen; read as plain code, this value would become 0x1334.
  m.symbol_record(CODE, 0x28, 0x1234, 0, name8("r_code"));
  m.symbol_record(DATA, 0x28, 0x0010, 0, name8("r_data"));
  m.symbol_record(EXTERN, 0x28, 0x0002, 0, name8("r_ext"));
  m.symbol_record(CODE, 0x20, 0x0003, 0, name8("r_local"));  // root bit without global bit
  p.enter(m);
  for (const char* name : {"r_code", "r_data", "r_ext"}) {
    SCOPED_TRACE(name);
    SymbolEntry* e = p.find(name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, ROOT);
    EXPECT_EQ(e->flags, 0x28);
    EXPECT_EQ(list_holding(p.ctx.symbols, e), "abs");
  }
  EXPECT_EQ(p.sym("r_code").value, 0x1234);  // no code offset added
  EXPECT_EQ(p.sym("r_ext").value, 0x0002);
  EXPECT_EQ(p.find("r_local"), nullptr);
}

TEST(EnterSymbols, LocalRecordsNeverReachTheTable) {
  Pass1Context p;
  Module a("A");
  a.global("X", CODE, 5);
  a.local("Y", ABS, 7);
  a.symbol_record(ABS, 0x04 | ROOTSYM, 9, 0, name8("Z"));  // other bits, still not global
  // The global X goes in first, so that module B's two local records of the same name have an
  // entry they could wrongly change or warn about.
  p.enter(a);
  Module b("B");
  b.local("X", ABS, 0x99);  // a global X exists: still nothing happens
  b.local("X", CODE, 0x77);
  p.enter(b, "b.o");
  EXPECT_EQ(p.find("Y"), nullptr);
  EXPECT_EQ(p.find("Z"), nullptr);
  ASSERT_NE(p.find("X"), nullptr);
  EXPECT_EQ(p.sym("X").value, 5);
  EXPECT_EQ(p.sym("X").type, CODE);
  EXPECT_EQ(p.messages(), "");
  EXPECT_EQ(p.ctx.symbols.size(), 7u);  // six linker-defined symbols and X
}

TEST(EnterSymbols, ExtraFlagBitsAreCarriedAlong) {
  Pass1Context p;
  Module m("M");
  // Bits beside the global one have no effect on type or list here, but they must survive in the
  // entry: 0x08, 0x40 and 0x01 give 0x49.
  m.symbol_record(ABS, 0x08 | 0x40 | 0x01, 1, 0, name8("f"));
  p.enter(m);
  EXPECT_EQ(p.sym("f").flags, 0x49);
  EXPECT_EQ(p.sym("f").type, ABS);
}

// ---- the combination table ----

// K keep, R replace, W warn, L larger; row = the record met later, column =
// the entry already in the table.
const char* const kCombination[9] = {
    /* 1 absolute */ "WWWRWRRRW",
    /* 2 code     */ "WWWRWRRRW",
    /* 3 data     */ "WWWRWWRRW",
    /* 4 common   */ "KWKLWKRRK",
    /* 5 relative */ "WWWWWWRRW",
    /* 6 root     */ "KKWRWWRRW",
    /* 7 external */ "KKKKKKLKK",
    /* 8 weak     */ "KKKKKKRKK",
    /* 9 udata    */ "WWWRWWRRW",
};

// A type code outside 1 to 9 is taken as absolute, as a row and as a column.
int table_index(uint8_t type) { return (type >= 1 && type <= 9) ? type - 1 : 0; }

// Names the list an entry of this type belongs on, in the spelling list_holding returns. Relative,
// root, weak and unknown types share the abs list with the absolute ones.
std::string list_for(uint8_t type) {
  switch (type) {
    case CODE: return "code";
    case DATA: return "data";
    case UDATA: return "udata";
    case COMMON: return "common";
    case EXTERN: return "extern";
    default: return "abs";
  }
}

// One pair of types for X: the record arriving from the second module and the entry left by the
// first. They pick the row and the column of kCombination, in that order.
struct Cell {
  uint8_t record_type;
  uint8_t entry_type;
};

// Running sizes while the first and the second module are entered.
struct Sizes {
  uint16_t code, data, udata;
};
// The sizes differ by segment and by module, so a value shows which offset was added: X as code is
// 0x110 from the first module and 0x1020 from the second.
constexpr Sizes kFirst{0x100, 0x200, 0x300};
constexpr Sizes kSecond{0x1000, 0x2000, 0x3000};
constexpr uint16_t kFirstValue = 0x0010, kSecondValue = 0x0020;

// Works out the value an entry should have after enter_symbols, cut to 16 bits like the table's
// own. Types outside the three segments pass through unchanged.
uint16_t entered_value(uint8_t type, uint16_t value, Sizes s) {
  switch (type) {
    case CODE: return static_cast<uint16_t>(value + s.code);
    case DATA: return static_cast<uint16_t>(value + s.data);
    case UDATA: return static_cast<uint16_t>(value + s.udata);
    default: return value;
  }
}

class CombinationTable : public ::testing::TestWithParam<Cell> {};

TEST_P(CombinationTable, SecondDefinitionOfX) {
  const Cell cell = GetParam();
  // For a code record meeting a weak entry, row 2 and column 8 give R, so X must become code with
  // value 0x1020. The other way round, row 8 and column 2 give K, and X stays code at 0x110.
  const char action = kCombination[table_index(cell.record_type)][table_index(cell.entry_type)];

  Pass1Context p;
  // Neighbours on every list, so that a replaced entry visibly moves to the
  // end of its new list.
  Module first("first");
  // X has to come before its neighbours. If it were entered last, it would already stand at the
  // end of its list and a move there could not be seen.
  first.global("X", cell.entry_type, kFirstValue);
  for (uint8_t t : {ABS, CODE, DATA, COMMON, EXTERN, UDATA}) first.global("n" + std::to_string(t), t, 1);
  p.ctx.code_size = kFirst.code;
  p.ctx.data_size = kFirst.data;
  p.ctx.udata_size = kFirst.udata;
  p.enter(first, "a.o");
  // The second X must reuse the existing entry, whatever the action, so this count may not grow.
  const size_t entries = p.ctx.symbols.size();

  Module second("second");
  // The extra bit 0x04 marks the second record's flags, so the flags alone show whether the entry
  // was kept or replaced.
  second.symbol_record(cell.record_type, GLOBAL | 0x04, kSecondValue, 0, name8("X"));
  p.ctx.code_size = kSecond.code;
  p.ctx.data_size = kSecond.data;
  p.ctx.udata_size = kSecond.udata;
  p.enter(second, "b.o");

  SymbolEntry* x = p.find("X");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(p.ctx.symbols.size(), entries);
  const std::string list = list_holding(p.ctx.symbols, x);

  const uint16_t first_value = entered_value(cell.entry_type, kFirstValue, kFirst);
  // Keep and warn leave the entry in the same state; they differ only in the message checked at
  // the end.
  switch (action) {
    case 'K':
    case 'W':
      EXPECT_EQ(x->type, cell.entry_type);
      EXPECT_EQ(x->value, first_value);
      EXPECT_EQ(x->flags, GLOBAL);
      EXPECT_EQ(list, list_for(cell.entry_type));
      break;
    case 'L':
      EXPECT_EQ(x->type, cell.entry_type);
      // L occurs for common against common and external against external, where no offset is
      // added, so this compares plain sizes: the larger of 0x10 and 0x20. Type and flags still
      // come from the first record.
      EXPECT_EQ(x->value, std::max(first_value, kSecondValue));
      EXPECT_EQ(x->flags, GLOBAL);
      EXPECT_EQ(list, list_for(cell.entry_type));
      break;
    case 'R':
      EXPECT_EQ(x->type, cell.record_type);
      EXPECT_EQ(x->value, entered_value(cell.record_type, kSecondValue, kSecond));
      EXPECT_EQ(x->flags, GLOBAL | 0x04);
      EXPECT_EQ(list, list_for(cell.record_type));
      // A replaced entry goes to the end even when its list does not change: an absolute X
      // replacing a weak one stays on the abs list but moves behind n1.
      EXPECT_EQ(x->next, pass1test::tail_of(p.ctx.symbols, list));
      break;
  }
  EXPECT_EQ(p.messages(), action == 'W' ? "file: b.o(second) X multiply defined\n" : "");
}

// Gives 138 pairs: the 81 of the table, and for each of the three odd codes 18 pairs with a known
// type and one with itself.
std::vector<Cell> all_cells() {
  std::vector<Cell> cells;
  for (uint8_t r = 1; r <= 9; ++r)
    for (uint8_t e = 1; e <= 9; ++e) cells.push_back({r, e});
  // Type codes outside the table, as the record's and as the entry's.
  for (uint8_t odd : {uint8_t{0}, uint8_t{10}, uint8_t{0xFF}}) {
    for (uint8_t t = 1; t <= 9; ++t) {
      cells.push_back({odd, t});
      cells.push_back({t, odd});
    }
    cells.push_back({odd, odd});
  }
  return cells;
}

INSTANTIATE_TEST_SUITE_P(AllTypes, CombinationTable, ::testing::ValuesIn(all_cells()),
                         [](const ::testing::TestParamInfo<Cell>& info) {
                           // Test names must be unique and free of punctuation. The type codes are
                           // printed in decimal, as in record255_entry3, and all_cells yields no
                           // pair twice.
                           return "record" + std::to_string(info.param.record_type) + "_entry" +
                                  std::to_string(info.param.entry_type);
                         });

TEST(CombinationRules, LargerKeepsTheLargerSizeInEitherOrder) {
  struct Case {
    uint8_t type;
    uint16_t first, second, expected;
  };
  // Both orders are tried, since keeping the first or taking the last would each pass one of them.
  // A signed comparison would see 0x8000 as negative and choose 0x7FFF.
  const Case cases[] = {
      {EXTERN, 4, 10, 10},
      {EXTERN, 10, 4, 10},
      {EXTERN, 0, 8, 8},
      {EXTERN, 8, 0, 8},
      {COMMON, 6, 2, 6},
      {COMMON, 2, 6, 6},
      {COMMON, 0x8000, 0x7FFF, 0x8000},  // unsigned
  };
  for (const Case& c : cases) {
    // Without the cast the uint8_t type would be printed as a character.
    SCOPED_TRACE(testing::Message() << int(c.type) << ": " << c.first << " then " << c.second);
    Pass1Context p;
    Module a("A"), b("B");
    a.global("X", c.type, c.first);
    b.global("X", c.type, c.second);
    p.enter(a);
    p.enter(b);
    EXPECT_EQ(p.sym("X").value, c.expected);
    EXPECT_EQ(p.sym("X").type, c.type);
    EXPECT_EQ(p.messages(), "");
  }
}

TEST(CombinationRules, CommonAndExternal) {
  {
    Pass1Context p;  // common 6, then an external reference of size 8
    Module a("A"), b("B");
    a.global("X", COMMON, 6);
    b.external("X", 8);
    p.enter(a);
    p.enter(b);
    EXPECT_EQ(p.sym("X").type, COMMON);
    EXPECT_EQ(p.sym("X").value, 6);
    EXPECT_EQ(list_holding(p.ctx.symbols, &p.sym("X")), "common");
  }
  {
    Pass1Context p;  // external of size 8, then common 6
    Module a("A"), b("B");
    a.external("X", 8);
    b.global("X", COMMON, 6);
    p.enter(a);
    p.enter(b);
    EXPECT_EQ(p.sym("X").type, COMMON);
    // The common size wins although the external asked for 8: this pair is a replacement, and
    // sizes are compared only between symbols of the same kind.
    EXPECT_EQ(p.sym("X").value, 6);
    EXPECT_EQ(list_holding(p.ctx.symbols, &p.sym("X")), "common");
    // Head linked straight to tail means the list is empty, so the entry was moved off it and not
    // left behind as a copy.
    EXPECT_EQ(p.ctx.symbols.extern_head.next, &p.ctx.symbols.extern_tail);
  }
}

TEST(CombinationRules, TwoCodeDefinitionsWarnAndTheFirstStays) {
  Pass1Context p;
  Module a("A"), b("B");
  a.global("X", CODE, 4);
  b.global("X", CODE, 4);  // same type and value: still a warning
  p.enter(a, "a.o");
  // With this offset a replaced X would read 0x14, so the value 4 proves that the first definition
  // stayed.
  p.ctx.code_size = 0x10;
  p.enter(b, "b.o");
  EXPECT_EQ(p.messages(), "file: b.o(B) X multiply defined\n");
  EXPECT_EQ(p.sym("X").value, 4);
}

TEST(CombinationRules, WarningShowsEightCharacterModuleAndSymbolNamesWhole) {
  Pass1Context p;
  Module a("A"), b("MODULE89");
  // Names of exactly eight characters fill their field and leave no NUL, so the message has to
  // stop by length.
  a.global("SYMBOL89", ABS, 1);
  b.global("SYMBOL89", ABS, 1);
  p.enter(a, "a.o");
  p.enter(b, "lib.o");
  EXPECT_EQ(p.messages(), "file: lib.o(MODULE89) SYMBOL89 multiply defined\n");
}

TEST(CombinationRules, WarningWithoutModuleNameShowsOnlyTheFile) {
  Pass1Context p;
  Module a("A"), root("");
  a.global("X", DATA, 1);
  root.symbol_record(CODE, 0x28, 0x200, 0, name8("X"));  // root symbol against data: warn
  p.enter(a, "a.o");
  p.enter(root, "root.rsm");
  // With an empty module name the parentheses are dropped as well, not printed empty.
  EXPECT_EQ(p.messages(), "file: root.rsm X multiply defined\n");
}

TEST(CombinationRules, WeakThenCodeMovesToTheEndOfTheCodeList) {
  Pass1Context p;
  Module a("A");
  a.global("y", CODE, 0);
  a.global("X", WEAK, 0x5555);
  a.global("w", ABS, 1);
  p.ctx.code_size = 0;
  p.enter(a);
  p.ctx.code_size = 0x40;
  Module b("B");
  b.global("z", CODE, 2);
  b.global("X", CODE, 6);
  p.enter(b);
  // X was met before z but stands behind it: a list follows the order in which entries were put on
  // it, and the replacement put X there after z. Its value is 6 + 0x40 = 0x46.
  EXPECT_EQ(names_on(p.ctx.symbols.corg), (std::vector<std::string>{"_Corg_", "y", "z", "X", "_Cend_"}));
  EXPECT_EQ(names_on(&p.ctx.symbols.abs_head), (std::vector<std::string>{"w"}));
  EXPECT_EQ(p.sym("X").type, CODE);
  EXPECT_EQ(p.sym("X").value, 0x46);
  EXPECT_EQ(p.messages(), "");
}

TEST(CombinationRules, RootSymbolYieldsToCodeOfTheProgramInEitherOrder) {
  // Root first, the code record replaces the entry; code first, the root record is ignored. Both
  // must end at 2 + 0x10 = 0x12 without a warning.
  for (bool root_first : {true, false}) {
    SCOPED_TRACE(root_first ? "root first" : "code first");
    Pass1Context p;
    Module root(""), prog("PROG");
    root.symbol_record(CODE, 0x28, 0x1234, 0, name8("X"));
    prog.global("X", CODE, 2);
    p.ctx.code_size = 0x10;
    if (root_first) {
      p.enter(root, "root.rsm");
      p.enter(prog, "prog.o");
    } else {
      p.enter(prog, "prog.o");
      p.enter(root, "root.rsm");
    }
    EXPECT_EQ(p.sym("X").type, CODE);
    EXPECT_EQ(p.sym("X").value, 0x12);
    EXPECT_EQ(p.messages(), "");
  }
}

TEST(CombinationRules, ModuleDefiningALinkerSymbolIsWarned) {
  // One boundary symbol from each segment, all met by a code record: code against code, data or
  // udata warns and keeps the entry.
  for (const char* name : {"_Corg_", "_Dend_", "_Uorg_"}) {
    SCOPED_TRACE(name);
    Pass1Context p;
    Module m("M");
    m.global(name, CODE, 0x44);
    m.global("after", CODE, 1);  // the records behind it are still entered
    p.enter(m, "m.o");
    EXPECT_EQ(p.messages(), std::string("file: m.o(M) ") + name + " multiply defined\n");
    EXPECT_EQ(p.sym(name).value, 0);
    EXPECT_EQ(p.sym(name).flags, 0);
    EXPECT_EQ(names_on(p.ctx.symbols.corg), (std::vector<std::string>{"_Corg_", "after", "_Cend_"}));
  }
}

TEST(CombinationRules, ExternalReferencesToLinkerSymbolsChangeNothing) {
  Pass1Context p;
  Module m("M");
  // An external or weak record never displaces a code or udata entry, so a module may refer to
  // these names without a warning.
  m.external("_Cend_", 4);
  m.global("_Uend_", WEAK, 9);
  p.enter(m);
  EXPECT_EQ(p.messages(), "");
  EXPECT_EQ(p.sym("_Cend_").value, 0);
  EXPECT_EQ(p.sym("_Uend_").type, UDATA);
  EXPECT_EQ(p.ctx.symbols.extern_head.next, &p.ctx.symbols.extern_tail);
}

// ---- list order ----

TEST(TypeLists, CodeListKeepsTheOrderOfEntry) {
  Pass1Context p;
  Module a("A"), b("B");
  a.global("a1", CODE, 0);
  a.global("a2", CODE, 4);
  b.global("b1", CODE, 1);
  p.enter(a);
  p.ctx.code_size = 8;
  p.enter(b);
  EXPECT_EQ(names_on(p.ctx.symbols.corg), (std::vector<std::string>{"_Corg_", "a1", "a2", "b1", "_Cend_"}));
  // And back from the tail along prev.
  std::vector<std::string> back;
  // The walk ends because the first entry of the list has a null prev.
  for (const SymbolEntry* e = p.ctx.symbols.cend; e; e = e->prev) back.push_back(pass1test::entry_name(e));
  EXPECT_EQ(back, (std::vector<std::string>{"_Cend_", "b1", "a2", "a1", "_Corg_"}));
  EXPECT_EQ(p.sym("b1").value, 9);
}

TEST(TypeLists, AppendAndUnlink) {
  SymbolEntry head, tail, a, b, c;
  // Head and tail must be linked to each other first: list_append is given only the tail and finds
  // the last entry through it.
  head.next = &tail;
  tail.prev = &head;
  linker::list_append(&a, &tail);
  linker::list_append(&b, &tail);
  linker::list_append(&c, &tail);
  linker::list_unlink(&b);
  EXPECT_EQ(head.next, &a);
  EXPECT_EQ(a.next, &c);
  EXPECT_EQ(c.prev, &a);
  EXPECT_EQ(c.next, &tail);
  EXPECT_EQ(tail.prev, &c);
  EXPECT_EQ(head.prev, nullptr);
  EXPECT_EQ(tail.next, nullptr);
  // The unlinked entry keeps its own links.
  EXPECT_EQ(b.prev, &a);
  // Neither link becomes null, so the links cannot tell whether an entry is still on a list.
  EXPECT_EQ(b.next, &c);
}

}  // namespace
