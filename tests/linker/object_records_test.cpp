// Decoding of the module header and the symbol and value records, in both
// arrangements of a module.
#include <gtest/gtest.h>

#include <string>

#include "linker/pass1/object_records.h"
#include "tools/objbuild/object_builder.h"

namespace {

using objbuild::Bytes;
using objbuild::Module;
using namespace objbuild;  // symbol types and flags

TEST(ModuleHeaderDecoding, EveryFieldLittleEndian) {
  // The byte pairs differ between fields, so a swapped pair or field shows. value_offset is stored
  // ahead of symbol_offset: 46 00 is the former.
  const Bytes raw = {0x04, 0x1A, 'M',  'O',  'D',  'U',  'L',  'E', '1', '2',  // magic, name (8, no NUL)
                     0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A,                       // code, data, udata
                     0x46, 0x00, 0x2A, 0x00, 0x58, 0x00, 0x00, 0x01};          // offsets, length
  const linker::ModuleHeader h = linker::decode_header(raw.data());
  EXPECT_EQ(h.magic, 0x1A04);
  // The name fills its eight bytes and has no NUL, so the string is built from the range and not
  // from a pointer.
  EXPECT_EQ(std::string(h.name.begin(), h.name.end()), "MODULE12");
  EXPECT_EQ(h.code_bytes, 0x1234);
  EXPECT_EQ(h.data_bytes, 0x5678);
  EXPECT_EQ(h.udata_bytes, 0x9ABC);
  EXPECT_EQ(h.value_offset, 0x46);
  EXPECT_EQ(h.symbol_offset, 0x2A);
  EXPECT_EQ(h.value_end, 0x58);
  EXPECT_EQ(h.module_length, 0x100);
  EXPECT_EQ(h.symbol_count(), 2);  // (0x46 - 0x2A) / 14
  EXPECT_EQ(h.value_count(), 3);   // (0x58 - 0x46) / 6
  // symbol_offset is 0x2A and not 24, so something other than the records follows the header.
  EXPECT_FALSE(h.records_first());

  Bytes again(24);
  linker::encode_header(h, again.data());
  EXPECT_EQ(again, raw);
}

TEST(ModuleHeaderDecoding, BothArrangementsOfAModule) {
  for (bool symbols_first : {true, false}) {
    SCOPED_TRACE(symbols_first ? "records behind the header" : "items behind the header");
    Module m("ARR");
    m.global("a", CODE, 1);
    m.global("b", DATA, 2);
    m.value_record(CODE, 3);
    m.bytes({1, 2, 3, 4}).to_data().bytes({5, 6});
    m.udata_size(9);
    m.symbols_first(symbols_first);
    const Bytes bytes = m.build();
    const linker::ModuleHeader h = linker::decode_header(bytes.data());
    // The lead byte of a literal item counts here but not in code_bytes and data_bytes: 1 + 4, 1,
    // 1 + 2 and 1 make 10 bytes of items for 4 + 2 bytes of program.
    const uint16_t item_bytes = 5 + 1 + 3 + 1;  // two literal items, a switch, the end item
    EXPECT_EQ(h.records_first(), symbols_first);
    // The symbols start at 24 with the records first, otherwise at 34 behind the ten item bytes.
    // The records stay together in both arrangements, so value_offset is symbol_offset + 2 * 14.
    EXPECT_EQ(h.symbol_offset, symbols_first ? 24 : 24 + item_bytes);
    EXPECT_EQ(h.value_offset, h.symbol_offset + 28);
    EXPECT_EQ(h.value_end, h.value_offset + 6);
    EXPECT_EQ(h.symbol_count(), 2);
    EXPECT_EQ(h.value_count(), 1);
    EXPECT_EQ(h.code_bytes, 4);
    EXPECT_EQ(h.data_bytes, 2);
    EXPECT_EQ(h.udata_bytes, 9);
    EXPECT_EQ(h.module_length, bytes.size());
    const linker::SymbolRecord second = linker::decode_symbol(bytes.data() + h.symbol_offset + 14);
    EXPECT_EQ(second.type, DATA);
    EXPECT_EQ(second.value, 2);
  }
}

TEST(ModuleHeaderDecoding, RecordCountsIgnoreRemainders) {
  struct Case {
    uint16_t symbol_offset, value_offset, value_end;
    uint16_t symbols, values;
  };
  // The counts are whole-number divisions by 14 and 6: 141 - 128 = 13 is two value records and one
  // spare byte. A remainder does not make the offsets inconsistent.
  const Case cases[] = {
      {24, 24, 24, 0, 0},     // no records at all
      {24, 38, 38, 1, 0},     // one symbol record, no value record
      {24, 39, 39, 1, 0},     // 15 bytes: one record
      {24, 51, 56, 1, 0},     // 27 bytes: one record; 5 bytes: no value record
      {100, 128, 141, 2, 2},  // 13 bytes of values: two records
      {100, 100, 106, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.symbol_offset << "/" << c.value_offset << "/" << c.value_end);
    linker::ModuleHeader h;
    h.symbol_offset = c.symbol_offset;
    h.value_offset = c.value_offset;
    h.value_end = c.value_end;
    EXPECT_EQ(h.symbol_count(), c.symbols);
    EXPECT_EQ(h.value_count(), c.values);
    EXPECT_TRUE(h.offsets_consistent());
  }
}

TEST(ModuleHeaderDecoding, OffsetsRunningBackwardsAreInconsistent) {
  struct Case {
    uint16_t symbol_offset, value_offset, value_end;
    bool consistent;
  };
  // Equal neighbours pass, and so do three zeros, although offset 0 lies inside the header: the
  // check covers the order of the offsets, not whether they fit a module.
  const Case cases[] = {
      {24, 38, 44, true}, {100, 99, 120, false}, {24, 38, 37, false}, {24, 24, 23, false}, {0, 0, 0, true},
  };
  for (const Case& c : cases) {
    linker::ModuleHeader h;
    h.symbol_offset = c.symbol_offset;
    h.value_offset = c.value_offset;
    h.value_end = c.value_end;
    EXPECT_EQ(h.offsets_consistent(), c.consistent) << c.symbol_offset << "/" << c.value_offset << "/" << c.value_end;
  }
}

TEST(SymbolRecordDecoding, FieldsAndNames) {
  struct Case {
    Bytes raw;
    uint8_t type, flags;
    uint16_t value, base;
    std::string name;  // the name bytes up to the first NUL
    uint8_t effective_type;
    bool global;
  };
  // Flag 0x08 decides is_global, and 0x20 turns the effective type into ROOT, for CODE and UDATA
  // alike. The two are independent: 0x28 gives both, while 0x20 on the UDATA symbol gives ROOT
  // without global.
  const Case cases[] = {
      {{0x02, 0x08, 0x34, 0x12, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'},
       CODE,
       GLOBAL,
       0x1234,
       0,
       "abcdefgh",
       CODE,
       true},
      {{0x05, 0x08, 0xFE, 0xFF, 0x03, 0x00, 'A', 'B', 0, 0, 0, 0, 0, 0}, REL, GLOBAL, 0xFFFF - 1, 3, "AB", REL, true},
      {{0x02, 0x28, 0x00, 0x01, 0x00, 0x00, 'r', 0, 0, 0, 0, 0, 0, 0}, CODE, 0x28, 0x100, 0, "r", ROOT, true},
      {{0x09, 0x20, 0x00, 0x00, 0x00, 0x00, 'x', 0, 0, 0, 0, 0, 0, 0}, UDATA, 0x20, 0, 0, "x", ROOT, false},
      {{0x07, 0x00, 0x0A, 0x00, 0x00, 0x00, 'l', 0, 0, 0, 0, 0, 0, 0}, EXTERN, 0, 10, 0, "l", EXTERN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const linker::SymbolRecord r = linker::decode_symbol(c.raw.data());
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.base, c.base);
    std::string name;
    for (uint8_t ch : r.name) {
      // A name of eight characters has no NUL, and the loop then ends with the array.
      if (ch == 0) break;
      name.push_back(static_cast<char>(ch));
    }
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(r.effective_type(), c.effective_type);
    EXPECT_EQ(r.is_global(), c.global);
    Bytes again(14);
    linker::encode_symbol(r, again.data());
    // Encoding must give back the stored type, not the effective one: the UDATA record with flags
    // 0x20 returns as 09 20.
    EXPECT_EQ(again, c.raw);
  }
}

TEST(ValueRecordDecoding, SixBytesLikeASymbolRecord) {
  const Bytes raw = {0x05, 0x80, 0x10, 0x20, 0x02, 0x01};
  // Type, flags, value and base sit at offsets 0, 1, 2 and 4, as in a symbol record, with both
  // words low byte first: 10 20 is 0x2010.
  const linker::ValueRecord v = linker::decode_value(raw.data());
  EXPECT_EQ(v.type, REL);
  EXPECT_EQ(v.flags, 0x80);
  EXPECT_EQ(v.value, 0x2010);
  EXPECT_EQ(v.base, 0x0102);
}

}  // namespace
