// The module writer: the bytes of a module it lays out, and every limit of
// the format returned as an error that leaves the module as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objfmt/module_writer.h"

namespace {

using objfmt::Bytes;
using objfmt::ModuleWriter;
using objfmt::Segment;

objfmt::SymbolRecord record(uint8_t type, const std::string& name, uint16_t value = 0) {
  return objfmt::SymbolRecord{type, objfmt::kGlobalFlag, value, 0, objfmt::name_from(name)};
}

TEST(ModuleWriter, LaysOutHeaderItemsAndRecords) {
  ModuleWriter w("m");
  ASSERT_TRUE(w.add_symbol(record(objfmt::kExternal, "x")));
  const uint8_t code[] = {0x3E, 0x01};
  Bytes x;
  ASSERT_TRUE(w.literal(code, 2));
  ASSERT_TRUE(w.symbol_operand(0, 3, x));
  ASSERT_TRUE(w.word(x));
  ASSERT_TRUE(w.to_data());
  ASSERT_TRUE(w.gap(5));
  ASSERT_TRUE(w.reach(Segment::kUdata, 4));
  // clang-format off
  const Bytes expected = {
      0x04, 0x1A, 'm', 0, 0, 0, 0, 0, 0, 0,  // magic, name
      0x04, 0x00, 0x05, 0x00, 0x04, 0x00,    // code 4, data 5, udata 4
      0x33, 0x00, 0x25, 0x00, 0x33, 0x00,    // value offset, symbol offset, value end
      0x33, 0x00,                            // module length
      0x11, 0x3E, 0x01,                      // two literal bytes
      0x21, 0xD0, 0x00, 0x03, 0x00, 0x30,    // (x+3)+0: a symbol-plus operand is no item by itself
      0xF5,                                  // to data
      0x84, 0x00,                            // gap of 5
      0x00,                                  // end
      0x07, 0x08, 0x00, 0x00, 0x00, 0x00, 'x', 0, 0, 0, 0, 0, 0, 0,
  };
  // clang-format on
  EXPECT_EQ(w.build(), expected);
  EXPECT_FALSE(w.failed());
}

struct IndexCase {
  const char* name;
  uint32_t records;  // records before the one referenced
  bool common;       // a common block (data at it), else an external (a word of it)
  Bytes item;        // the item naming the last record, when it can
};

// clang-format off
const IndexCase kIndexCases[] = {
    {"Externals4095",    4095, false, {0x7E, 0xFF}},
    {"Externals4096",    4096, false, {0x7F, 0xFF}},
    {"Externals4097",    4097, false, {}},
    {"CommonBlocks4095", 4095, true,  {0x9E, 0xFF}},
    {"CommonBlocks4096", 4096, true,  {0x9F, 0xFF}},
    {"CommonBlocks4097", 4097, true,  {}},
};
// clang-format on

class RecordIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(RecordIndex, ItemsNameRecords0To4095) {
  const IndexCase& c = GetParam();
  ModuleWriter w("m");
  for (uint32_t i = 0; i < c.records; ++i)
    ASSERT_TRUE(w.add_symbol(record(c.common ? objfmt::kCommon : objfmt::kExternal, "n" + std::to_string(i), 1)));
  const uint32_t last = c.records - 1;
  bool written = false;
  if (c.common) {
    written = w.data_at(last);
  } else {
    Bytes x;
    written = w.symbol_operand(last, 0, x) && w.word(x);
  }
  if (c.item.empty()) {
    EXPECT_FALSE(written);
    EXPECT_EQ(w.error(), "symbol record 4096 is past the 4,096 (0 to 4095) that a loader item can name");
    EXPECT_TRUE(w.items().empty());
    EXPECT_TRUE(w.build().empty());
    return;
  }
  ASSERT_TRUE(written) << w.error();
  EXPECT_EQ(w.items(), c.item);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordIndex, testing::ValuesIn(kIndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleWriter, ValueRecordsHaveTheSameLimit) {
  ModuleWriter w("m");
  Bytes v;
  ASSERT_TRUE(w.value_operand(4095, v));
  EXPECT_EQ(v, (Bytes{0x6F, 0xFF}));
  EXPECT_FALSE(w.value_operand(4096, v));
  EXPECT_EQ(w.error(), "value record 4096 is past the 4,096 (0 to 4095) that a loader item can name");
}

TEST(ModuleWriter, SegmentsHoldUpTo65535Bytes) {
  ModuleWriter w("m");
  ASSERT_TRUE(w.gap(0xFFFE));
  const uint8_t b = 0xAA;
  ASSERT_TRUE(w.literal(&b, 1));
  EXPECT_EQ(w.size(Segment::kCode), 0xFFFFu);
  EXPECT_FALSE(w.literal(&b, 1));
  EXPECT_EQ(w.error(), "the code segment passes 65,535 bytes (0FFFFh), the most a module's 16-bit sizes can hold");
  EXPECT_TRUE(w.build().empty());
}

TEST(ModuleWriter, TheFirstErrorStays) {
  ModuleWriter w("m");
  EXPECT_FALSE(w.reach(Segment::kUdata, 0x10000));
  EXPECT_FALSE(w.to_data());
  EXPECT_FALSE(w.set_size(Segment::kData, 0x10000));
  EXPECT_EQ(w.error(),
            "the uninitialised data passes 65,535 bytes (0FFFFh), the most a module's 16-bit sizes can hold");
  EXPECT_TRUE(w.items().empty());
}

TEST(ModuleWriter, SizesAre16BitFields) {
  for (const Segment s : {Segment::kCode, Segment::kData, Segment::kUdata}) {
    ModuleWriter ok("m");
    EXPECT_TRUE(ok.set_size(s, 0xFFFF));
    EXPECT_EQ(ok.size(s), 0xFFFFu);
    ModuleWriter past("m");
    EXPECT_FALSE(past.set_size(s, 0x10000));
    EXPECT_TRUE(past.failed());
  }
  ModuleWriter block("m");
  EXPECT_TRUE(block.reach_block(0xFFFF));
  EXPECT_FALSE(block.reach_block(0x10000));
  EXPECT_EQ(block.error(), "the common block passes 65,535 bytes (0FFFFh), the most a module's 16-bit sizes can hold");
}

// Header, items and records share the 16-bit offsets and length: 4,679
// records of 14 bytes and a header of 24 fill 65,530 bytes, the end item
// makes 65,531; 4 more bytes of items fit, a fifth does not.
TEST(ModuleWriter, TheModuleHoldsUpTo65535Bytes) {
  const uint8_t bytes[3] = {1, 2, 3};
  ModuleWriter w("m");
  for (int i = 0; i < 4679; ++i) ASSERT_TRUE(w.add_symbol(record(objfmt::kAbsolute, "p", 1)));
  ASSERT_TRUE(w.literal(bytes, 3));  // 4 bytes of items
  const Bytes whole = w.build();
  ASSERT_EQ(whole.size(), 65535u) << w.error();
  EXPECT_EQ(whole[22], 0xFF);
  EXPECT_EQ(whole[23], 0xFF);

  ModuleWriter past("m");
  for (int i = 0; i < 4679; ++i) ASSERT_TRUE(past.add_symbol(record(objfmt::kAbsolute, "p", 1)));
  ASSERT_TRUE(past.literal(bytes, 3));
  ASSERT_TRUE(past.filler());  // the fifth byte: no room is left for the end item
  EXPECT_TRUE(past.build().empty());
  EXPECT_EQ(past.error(),
            "the module passes 65,535 bytes, the most its header's 16-bit offsets and length can hold (65536 bytes)");
  EXPECT_FALSE(past.add_value(objfmt::ValueRecord{}));
}

}  // namespace
