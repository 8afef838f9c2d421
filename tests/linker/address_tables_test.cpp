// The pass-2 address tables: symbol and value records of a module turned into
// final addresses, and global definitions checked against pass 1. Record
// handling is driven in-process; the reports of a real link end to end.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "linker/link_context.h"
#include "linker/pass2/address_tables.h"
#include "tests/linker/pass2_fixture.h"
#include "tools/objbuild/object_builder.h"

namespace {

using namespace objbuild;  // Module, symbol types, flags
using linker::LinkContext;
using pass2test::Bytes;
using pass2test::CapturedOutput;
using pass2test::kBanner;
using pass2test::le;
using pass2test::LinkResult;
using pass2test::put;
using pass2test::summary;

// The module under test begins at code 0x103, data 0x400 and udata 0x800.
constexpr uint16_t kCode = 0x103, kData = 0x400, kUdata = 0x800;

// A context with a symbol table and tables sized for `slots` records, as
// the driver leaves it before pass 2, reading from file x.o.
class Tables {
 public:
  explicit Tables(uint16_t slots = 4) {
    ctx.out = out.file();
    ctx.symbols.init_symbols();
    ctx.symbol_slots.assign(slots, 0);
    ctx.value_slots.assign(slots, 0);
    ctx.current_file_name = "x.o";
    ctx.current_file = &ctx.current_file_name;
  }

  void define(const std::string& name, uint8_t type, uint16_t value) {
    linker::SymbolEntry* e = ctx.symbols.add_entry(linker::name_from(name));
    e->type = type;
    e->value = value;
  }

  // Reads m's records the way load_module does: header, then both tables
  // from symbol_offset on.
  void load(const Module& m) {
    Bytes bytes = m.build();
    ctx.module_header = linker::decode_header(bytes.data());
    ctx.input_stream = linker::InputStream::from_bytes(bytes);
    ctx.input_stream->seek(ctx.module_header.symbol_offset);
    ctx.code_size = kCode;
    ctx.data_size = kData;
    ctx.udata_size = kUdata;
    linker::load_symbol_slots(ctx);
    linker::load_value_slots(ctx);
  }

  CapturedOutput out;
  LinkContext ctx;
};

// ---- Symbol records ----

struct Entry {
  uint8_t type;
  uint16_t value;
};

struct SymbolCase {
  const char* name;
  uint8_t type, flags;
  uint16_t value, base;
  std::string symbol;
  std::optional<Entry> entry;  // what the symbol table holds for it
  uint16_t slot;
  std::string message;  // after the context "file: x.o(MOD) "; empty for none
};

class SymbolSlots : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(SymbolSlots, RecordGetsItsAddress) {
  const SymbolCase& c = GetParam();
  Tables t;
  if (c.entry) t.define(c.symbol, c.entry->type, c.entry->value);
  Module m("MOD");
  m.local("first", CODE, 0x20);  // record 0, 0x123: the base of the type-5 cases
  m.symbol_record(c.type, c.flags, c.value, c.base, name8(c.symbol));
  t.load(m);
  EXPECT_EQ(t.ctx.symbol_slots[0], 0x123);
  EXPECT_EQ(t.ctx.symbol_slots[1], c.slot);
  EXPECT_EQ(t.out.text(), c.message.empty() ? "" : "file: x.o(MOD) " + c.message + "\n");
  EXPECT_EQ(t.ctx.error_count, c.message.empty() ? 0u : 1u);
}

constexpr uint8_t L = 0;                  // local
constexpr uint8_t G = GLOBAL;             // global
constexpr uint8_t GR = GLOBAL | ROOTSYM;  // global root symbol

INSTANTIATE_TEST_SUITE_P(
    Local, SymbolSlots,
    ::testing::Values(SymbolCase{"code", CODE, L, 0x10, 0, "s", {}, kCode + 0x10, ""},
                      SymbolCase{"data", DATA, L, 0x10, 0, "s", {}, kData + 0x10, ""},
                      SymbolCase{"udata", UDATA, L, 0x10, 0, "s", {}, kUdata + 0x10, ""},
                      SymbolCase{"absolute", ABS, L, 0x1234, 0, "s", {}, 0x1234, ""},
                      SymbolCase{"relative", REL, L, 5, 0, "s", {}, 0x123 + 5, ""},
                      SymbolCase{"root_type", ROOT, L, 0x4321, 0, "s", {}, 0x4321, ""},
                      SymbolCase{"external_type", EXTERN, L, 0x10, 0, "s", {}, 0x10, ""},
                      SymbolCase{"common_type", COMMON, L, 6, 0, "s", {}, 6, ""},
                      SymbolCase{"root_flag_ignored", CODE, ROOTSYM, 0x10, 0, "s", {}, kCode + 0x10, ""},
                      // A local record never consults the table, even when the name is there.
                      SymbolCase{"name_in_table", CODE, L, 0x10, 0, "s", Entry{DATA, 0x999}, kCode + 0x10, ""}),
    [](const ::testing::TestParamInfo<SymbolCase>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Global, SymbolSlots,
    ::testing::Values(
        SymbolCase{"code_agrees", CODE, G, 0x10, 0, "fn", Entry{CODE, kCode + 0x10}, kCode + 0x10, ""},
        SymbolCase{"data_agrees", DATA, G, 0x10, 0, "tbl", Entry{DATA, kData + 0x10}, kData + 0x10, ""},
        SymbolCase{"udata_agrees", UDATA, G, 0x10, 0, "buf", Entry{UDATA, kUdata + 0x10}, kUdata + 0x10, ""},
        SymbolCase{"code_differs", CODE, G, 0x10, 0, "fn", Entry{CODE, 0x200}, 0x200,
                   "pass1(200) and pass2(113) values differ: fn"},
        SymbolCase{"udata_differs", UDATA, G, 0x10, 0, "buf", Entry{UDATA, 0x999}, 0x999,
                   "pass1(999) and pass2(810) values differ: buf"},
        SymbolCase{"eight_character_name", DATA, G, 0, 0, "ABCDEFGH", Entry{DATA, 0xABC}, 0xABC,
                   "pass1(abc) and pass2(400) values differ: ABCDEFGH"},
        SymbolCase{"type_differs", CODE, G, 0x10, 0, "fn", Entry{DATA, 0x410}, 0x410,
                   "symbol type differ on pass two: fn"},
        // A common block placed by the end of pass 1 is type 4, not data.
        SymbolCase{"data_against_common", DATA, G, 0, 0, "blk", Entry{COMMON, 0x400}, 0x400,
                   "symbol type differ on pass two: blk"},
        SymbolCase{"not_in_table", CODE, G, 0x10, 0, "gone", {}, 0, "can't find symbol, gone, on pass two"},
        SymbolCase{"relative_not_in_table", REL, G, 3, 0, "gone", {}, 0, "can't find symbol, gone, on pass two"},
        SymbolCase{"root_not_in_table", CODE, GR, 3, 0, "gone", {}, 0, "can't find symbol, gone, on pass two"},
        // Types that take the table's value without a comparison.
        SymbolCase{"external", EXTERN, G, 0, 0, "ext", Entry{CODE, 0x555}, 0x555, ""},
        SymbolCase{"sized_external", EXTERN, G, 0x40, 0, "ext", Entry{UDATA, 0x900}, 0x900, ""},
        SymbolCase{"common", COMMON, G, 6, 0, "blk", Entry{COMMON, 0x600}, 0x600, ""},
        SymbolCase{"absolute", ABS, G, 0x1111, 0, "k", Entry{ABS, 0x77}, 0x77, ""},
        SymbolCase{"weak", WEAK, G, 0x1111, 0, "k", Entry{CODE, 0x300}, 0x300, ""},
        SymbolCase{"root", ROOT, G, 0x1111, 0, "r", Entry{ROOT, 0x9000}, 0x9000, ""},
        // Flag 0x20 makes any type a root symbol: never compared.
        SymbolCase{"root_flag_code", CODE, GR, 0x10, 0, "r", Entry{ROOT, 0x9999}, 0x9999, ""},
        SymbolCase{"root_flag_code_other_value", CODE, GR, 0x10, 0, "r", Entry{CODE, 0x9999}, 0x9999, ""},
        SymbolCase{"root_flag_udata_other_type", UDATA, GR, 0x10, 0, "r", Entry{DATA, 0x1234}, 0x1234, ""},
        // Type 5 is computed as a local record would be, and not compared.
        SymbolCase{"relative", REL, G, 3, 0, "rel", Entry{ABS, 0x5555}, 0x123 + 3, ""}),
    [](const ::testing::TestParamInfo<SymbolCase>& p) { return std::string(p.param.name); });

TEST(AddressTables, EveryDifferenceIsCounted) {
  Tables t;
  t.define("a", CODE, 0x1);
  t.define("b", DATA, 0x2);
  Module m("MOD");
  m.global("a", CODE, 0);
  m.global("b", CODE, 0);
  m.global("c", CODE, 0);
  t.load(m);
  EXPECT_EQ(t.out.text(),
            "file: x.o(MOD) pass1(1) and pass2(103) values differ: a\n"
            "file: x.o(MOD) symbol type differ on pass two: b\n"
            "file: x.o(MOD) can't find symbol, c, on pass two\n");
  EXPECT_EQ(t.ctx.error_count, 3u);
}

// ---- Value records ----

TEST(AddressTables, ValueRecordsAreRelocatedByType) {
  struct Case {
    uint8_t type;
    uint16_t value, base;
    uint16_t slot;
  };
  const std::vector<Case> cases = {
      {CODE, 4, 0, kCode + 4},  {DATA, 4, 0, kData + 4}, {UDATA, 4, 0, kUdata + 4},
      {REL, 2, 0, 0x123 + 2},   {REL, 2, 1, 0x7000 + 2}, {REL, 0xFFFF, 0, 0x122},  // wraps
      {ABS, 0x1234, 0, 0x1234}, {ROOT, 0x55, 0, 0x55},   {EXTERN, 0x66, 0, 0x66},
      {COMMON, 0x77, 0, 0x77},  {WEAK, 0x88, 0, 0x88},   {0, 0x99, 0, 0x99},
  };
  Tables t(static_cast<uint16_t>(cases.size()));
  t.define("k", ABS, 0x7000);
  Module m("MOD");
  m.local("first", CODE, 0x20);                                               // 0x123
  m.global("k", ABS, 0x7000);                                                 // 0x7000
  for (const Case& c : cases) m.value_record(c.type, c.value, c.base, 0x08);  // flags are not interpreted
  t.load(m);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(t.ctx.value_slots[i], cases[i].slot) << "value record " << i;
  EXPECT_EQ(t.out.text(), "");
}

// ---- What the tables hold between modules and beyond a module's records ----

TEST(AddressTables, ModuleWithoutRecordsLeavesBothTablesAsTheyWere) {
  Tables t(3);
  Module a("A");
  a.local("x", ABS, 0x1111);
  a.local("y", ABS, 0x2222);
  a.value_record(ABS, 0x3333);
  t.load(a);
  const std::vector<uint16_t> symbols = t.ctx.symbol_slots, values = t.ctx.value_slots;
  EXPECT_EQ(symbols, (std::vector<uint16_t>{0x1111, 0x2222, 0}));

  Module none("NONE");
  none.bytes({0x01});
  t.load(none);
  EXPECT_EQ(t.ctx.symbol_slots, symbols);
  EXPECT_EQ(t.ctx.value_slots, values);
  EXPECT_EQ(t.ctx.input_stream->tell(), t.ctx.module_header.symbol_offset) << "nothing was read";
}

TEST(AddressTables, RelativeBaseOutsideTheModulesRecordsStaysInsideTheTable) {
  Tables t(3);
  Module a("A");
  a.local("x", ABS, 0x1000);
  a.local("y", ABS, 0x2000);
  a.local("z", ABS, 0x3000);
  t.load(a);

  Module b("B");
  b.local("fwd", REL, 1, 2);  // base 2 is not filled yet: it holds what A left there
  b.local("far", REL, 2, 3);  // base 3 is the table's size: 0
  b.local("huge", REL, 3, 0xFFFF);
  b.value_record(REL, 4, 1000);
  t.load(b);
  EXPECT_EQ(t.ctx.symbol_slots, (std::vector<uint16_t>{0x3001, 2, 3}));
  EXPECT_EQ(t.ctx.value_slots[0], 4);
  EXPECT_EQ(t.out.text(), "");
}

// ---- End to end ----

// Two modules A and B, in that order, each four bytes of code, both defining
// `dup`: pass 1 keeps A's definition and warns; B's load reports the difference.
struct TwiceCase {
  const char* name;
  uint8_t type_in_a;
  std::string report;
};

class DefinedTwice : public ::testing::TestWithParam<TwiceCase> {};

TEST_P(DefinedTwice, LaterModuleReportsAndTheImageIsStillWritten) {
  const TwiceCase& c = GetParam();
  Module a("A");
  a.global("dup", c.type_in_a, 0);
  a.bytes({0x01, 0x02, 0x03, 0x04});
  Module b("B");
  b.global("dup", CODE, 2);
  b.bytes({0x05, 0x06}).word(op::symbol(0));
  testsupport::Sandbox sb;
  LinkResult r =
      pass2test::link_in(sb, {{"a.o", object_file({a})}, {"b.o", object_file({b})}}, {"a.o", "b.o"}, "a.com");
  // com: jump at 0x100, A at 0x103, B at 0x107; data (none) from 0x10C.
  EXPECT_EQ(r.run.output, kBanner + "file: b.o(B) dup multiply defined\n" + summary(0x100, 8, 0, 0, 0xC) +
                              "file: b.o(B) " + c.report + "\n");
  EXPECT_EQ(r.run.status, 1);
  const uint16_t kept = c.type_in_a == CODE ? 0x103 : 0x10C;
  Bytes expected = {0xC3, 0x03, 0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  expected.resize(0xC, 0);
  put(expected, 9, le(kept));  // B's reference to dup takes the table's value
  EXPECT_EQ(pass2test::hex(r.image), pass2test::hex(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, DefinedTwice,
                         ::testing::Values(TwiceCase{"both_code", CODE, "pass1(103) and pass2(109) values differ: dup"},
                                           TwiceCase{"data_then_code", DATA, "symbol type differ on pass two: dup"}),
                         [](const ::testing::TestParamInfo<TwiceCase>& p) { return std::string(p.param.name); });

TEST(AddressTables, IndexPastTheModulesRecordsReadsWhatTheTableHolds) {
  // A has three symbol and two value records, so the tables have three and
  // two entries. B has one of each; its indexes 1 and 2 reach A's entries,
  // index 3 of the symbols and 2 of the values lie at the tables' ends, and
  // 4095 far beyond.
  Module a("A");
  a.local("a0", ABS, 0xA000);
  a.local("a1", ABS, 0xA001);
  a.local("a2", ABS, 0xA002);
  a.value_record(ABS, 0xB000);
  a.value_record(ABS, 0xB001);
  Module b("B");
  b.local("b0", ABS, 0xC000);
  b.value_record(ABS, 0xD000);
  b.word(op::symbol(0)).word(op::symbol(1)).word(op::symbol(2)).word(op::symbol(3)).word(op::symbol(4095));
  b.word(op::value(0)).word(op::value(1)).word(op::value(2)).word(op::value(4095));
  b.word(op::symbol_plus(2, 0x10)).word(op::symbol_plus(3, 0x10));
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"ab.o", object_file({a, b})}}, {"-o", "ab.img", "ab.o"}, "ab.img");
  EXPECT_EQ(r.run.output, kBanner + summary(0, 22, 0, 0, 22));
  EXPECT_EQ(r.run.status, 0);
  const Bytes expected = pass2test::cat({le(0xC000), le(0xA001), le(0xA002), le(0), le(0),  // symbols
                                         le(0xD000), le(0xB001), le(0), le(0),              // values
                                         le(0xA012), le(0x0010)});                          // slot + word
  EXPECT_EQ(pass2test::hex(r.image), pass2test::hex(expected));
}

}  // namespace
