// Loader items: the encoder's choice of form, the decoder's reading of every
// kind of item, and its refusal of bytes that are no item.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "objfmt/items.h"
#include "tools/objbuild/object_builder.h"

namespace {

using objfmt::Bytes;
using objfmt::Item;
using objfmt::ItemDecoder;
using objfmt::ItemKind;
using objfmt::OperandKind;

struct FormCase {
  std::string name;
  // Already the encoder's result, since the table makes the call itself; the test body only
  // compares two byte strings.
  Bytes encoded;
  Bytes expected;
};

// GoogleTest finds this overload through the namespace of its argument, so a failing case is shown
// by its name and not as a dump of the object's bytes.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class EncoderForm : public testing::TestWithParam<FormCase> {};

TEST_P(EncoderForm, PicksTheShortestFormThatFits) { EXPECT_EQ(GetParam().encoded, GetParam().expected); }

// The first byte's low nibble carries part of the number. Minus one to minus sixteen count up from
// 0x40. A twelve-bit constant is stored with 2048 added: 16 becomes 0x810, whose low four bits go
// into 0x50 and whose upper eight bits are the second byte, 0x81. Segment offsets split the same
// way with nothing added, so data offset 0x12 gives 0xB2, 0x01. Words are stored low byte first.
// Neighbours such as 2047 and 2048 pin down where the longer form takes over.
INSTANTIATE_TEST_SUITE_P(
    Forms, EncoderForm,
    testing::Values(
        FormCase{"ZeroInOneByte", objfmt::constant_operand(0), {0x30}},
        FormCase{"FifteenInOneByte", objfmt::constant_operand(15), {0x3F}},
        FormCase{"MinusOneInOneByte", objfmt::constant_operand(0xFFFF), {0x40}},
        FormCase{"MinusSixteenInOneByte", objfmt::constant_operand(0xFFF0), {0x4F}},
        FormCase{"SixteenInTwelveBits", objfmt::constant_operand(16), {0x50, 0x81}},
        FormCase{"LowestTwelveBitConstant", objfmt::constant_operand(0xF800), {0x50, 0x00}},
        FormCase{"HighestTwelveBitConstant", objfmt::constant_operand(2047), {0x5F, 0xFF}},
        FormCase{"BeyondTwelveBitsAWord", objfmt::constant_operand(2048), {0xF3, 0x00, 0x08}},
        FormCase{"CodeOffsetBelow4096Short", objfmt::segment_operand(objfmt::Segment::kCode, 4095), {0xAF, 0xFF}},
        FormCase{"CodeOffset4096Long", objfmt::segment_operand(objfmt::Segment::kCode, 4096), {0xF7, 0x00, 0x10}},
        FormCase{"DataOffsetShort", objfmt::segment_operand(objfmt::Segment::kData, 0x12), {0xB2, 0x01}},
        FormCase{"UdataOffsetLong", objfmt::segment_operand(objfmt::Segment::kUdata, 0x8000), {0xFB, 0x00, 0x80}},
        FormCase{"SymbolWithoutOffset", objfmt::symbol_offset_operand(3, 0), {0x73, 0x00}},
        FormCase{"SymbolWithOffset", objfmt::symbol_offset_operand(0x123, 5), {0xD3, 0x12, 0x05, 0x00}}),
    [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

// The four bytes from 0xD1 are the operand for symbol 1 plus 2. A stream may not begin an item
// with that form (see SymbolPlusAsItem below), so the encoder puts the addition operator 0x21
// before it and the constant zero, 0x30, after it, which leaves the value unchanged.
TEST(ItemEncoder, SymbolPlusAsAWordItemGoesInsideAnAddition) {
  Bytes out;
  objfmt::put_word_item(out, objfmt::symbol_plus_operand(1, 2));
  EXPECT_EQ(out, (Bytes{0x21, 0xD1, 0x00, 0x02, 0x00, 0x30}));
}

// Both items store their size less one. Seventeen literal bytes become 0x1F with sixteen bytes and
// 0x10 with the last one; a gap of 4097 becomes 0x8F, 0xFF for 4096 and 0x80, 0x00 for the
// remaining 1.
TEST(ItemEncoder, LongLiteralsAndGapsSplitIntoItemsOfTheLargestSize) {
  Bytes out;
  const Bytes seventeen(17, 0xAA);
  objfmt::put_literal(out, seventeen.data(), seventeen.size());
  objfmt::put_gap(out, 4097);
  Bytes expected{0x1F};
  expected.insert(expected.end(), 16, 0xAA);
  expected.insert(expected.end(), {0x10, 0xAA, 0x8F, 0xFF, 0x80, 0x00});
  EXPECT_EQ(out, expected);
}

std::vector<Item> decode_all(const Bytes& stream) {
  ItemDecoder d(stream.data(), stream.size());
  std::vector<Item> items;
  Item item;
  objfmt::FormatError e;
  while (d.next(item, e)) items.push_back(item);
  // The loop stops in the same way at the end of the stream and at a fault; only done() tells them
  // apart, so a damaged stream cannot pass as a short list.
  EXPECT_TRUE(d.done()) << e.message;
  return items;
}

TEST(ItemDecoder, ReadsBackEveryKindTheBuilderWrites) {
  objbuild::Module m("M");
  const uint16_t ext = m.external("ext");
  m.bytes({1, 2, 3})
      .word(objbuild::op::expr(objbuild::op::SUB, objbuild::op::symbol(ext), objbuild::op::constant(3)))
      .byte(objbuild::op::expr1(objbuild::op::HIGH, objbuild::op::code(0x1234)))
      .branch(objbuild::op::symbol(ext))
      .relword(objbuild::op::data(7))
      .entry(objbuild::op::code(0))
      .call()
      .gap(20)
      .data_at(ext)
      .to_code()
      .to_data()
      .filler()
      .end();
  const Bytes mod = m.build();
  // Skips the 24-byte header but keeps the symbol record that follows the items. The decoder
  // therefore has to stop at the end item by itself, or the record's bytes would turn up as
  // further items.
  const Bytes stream(mod.begin() + 24, mod.end());
  const std::vector<Item> items = decode_all(stream);
  const std::vector<ItemKind> kinds{ItemKind::kLiteral,      ItemKind::kWord,   ItemKind::kByte,   ItemKind::kBranch,
                                    ItemKind::kRelativeWord, ItemKind::kEntry,  ItemKind::kCall,   ItemKind::kGap,
                                    ItemKind::kDataAtSymbol, ItemKind::kToCode, ItemKind::kToData, ItemKind::kFiller,
                                    ItemKind::kEnd};
  ASSERT_EQ(items.size(), kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(items[i].kind, kinds[i]) << i;
  EXPECT_EQ(items[0].count, 3u);
  // An operand is a flat list in prefix order: the operator comes first, then its operands from
  // left to right.
  ASSERT_EQ(items[1].operand.size(), 3u);  // (sub sym[0] 3)
  EXPECT_EQ(items[1].operand[0].kind, OperandKind::kExpression);
  EXPECT_EQ(items[1].operand[1].kind, OperandKind::kSymbolSlot);
  EXPECT_EQ(items[1].operand[2].number, 3);
  EXPECT_EQ(items[2].operand[1].kind, OperandKind::kCodeOffset);
  EXPECT_EQ(items[2].operand[1].number, 0x1234);  // beyond 4096: the word form
  EXPECT_EQ(items[7].count, 20u);
  EXPECT_EQ(items[8].symbol, ext);
  // Every byte belongs to exactly one item, and the stream ends at the end item.
  size_t at = 0;
  // Each item must start where the one before it stopped, so a wrong size shows up at the next
  // item's offset. The sum includes the end item, as does the length from measure_stream.
  for (const Item& item : items) {
    EXPECT_EQ(item.offset, at);
    at += item.size;
  }
  objfmt::StreamExtent extent;
  objfmt::FormatError e;
  ASSERT_TRUE(objfmt::measure_stream(stream.data(), stream.size(), extent, e));
  EXPECT_EQ(extent.length, at);
  EXPECT_TRUE(extent.ended);
}

TEST(ItemDecoder, AStreamWithoutEndItemEndsWithTheBytes) {
  // One literal byte, 0xC9, then the constant 0 as an item. Running out of bytes between two items
  // is no error; it only leaves `ended` false.
  const Bytes stream{0x10, 0xC9, 0x30};
  objfmt::StreamExtent extent;
  objfmt::FormatError e;
  ASSERT_TRUE(objfmt::measure_stream(stream.data(), stream.size(), extent, e));
  EXPECT_EQ(extent.length, 3u);
  EXPECT_FALSE(extent.ended);
}

TEST(ItemDecoder, NestsAnyDepthWithoutRecursion) {
  // The 200,000 one-operand operators and the constant 1 form a single item with 200,001 operand
  // entries, and the 0x00 after them is the end item. A decoder that called itself for each level
  // could run out of stack here.
  Bytes stream(200000, 0x2B);  // NOT NOT NOT ...
  stream.push_back(0x31);
  stream.push_back(0x00);
  const std::vector<Item> items = decode_all(stream);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].operand.size(), 200001u);
}

struct DamageCase {
  std::string name;
  Bytes stream;
  // Where the error is reported, counted from the start of the stream; not always the start of the
  // item.
  uint64_t offset;
  std::string message;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedStream : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStream, IsRefusedAtTheFaultyByte) {
  const DamageCase& c = GetParam();
  objfmt::StreamExtent extent;
  objfmt::FormatError e;
  EXPECT_FALSE(objfmt::measure_stream(c.stream.data(), c.stream.size(), extent, e));
  EXPECT_EQ(e.offset, c.offset);
  EXPECT_EQ(e.message, c.message);
}

// The zero in UnassignedItem is literal data, not an end item, so decoding goes on to 0xE5 at
// offset 2. A missing operand is reported at the place where it should have begun: 0x21 takes two
// operands, 0x30 fills the first, and the fault lies at 2. A word or index cut short is reported
// just after its form byte, but cut literal data at the literal item itself. 0x80 is a valid gap
// as an item and is refused only because an operand is expected there.
INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedStream,
    testing::Values(
        DamageCase{"UnassignedItem", {0x10, 0x00, 0xE5}, 2, "unknown loader item 0xe5"},
        DamageCase{"SymbolPlusAsItem", {0xD0, 0x00, 0x00, 0x00}, 0, "unknown loader item 0xd0"},
        DamageCase{"UnassignedOneByteItem", {0xFC}, 0, "unknown loader item 0xfc"},
        DamageCase{"OperatorZero", {0x20, 0x30, 0x30}, 0, "unknown expression operator in loader item 0x20"},
        DamageCase{"OperatorFifteen", {0xF1, 0x2F, 0x30}, 1, "unknown expression operator in loader item 0x2f"},
        DamageCase{"ItemCodeAsOperand", {0xF1, 0xF4}, 1, "no operand has the form 0xf4"},
        DamageCase{"GapAsOperand", {0x21, 0x80, 0x00}, 1, "unknown loader item 0x80"},
        DamageCase{"OperandMissing", {0xF2}, 1, "operand cut off by the end of the module"},
        DamageCase{"SecondOperandMissing", {0x21, 0x30}, 2, "operand cut off by the end of the module"},
        DamageCase{"IndexByteMissing", {0x70}, 1, "loader item cut off by the end of the module"},
        DamageCase{"WordCut", {0xF3, 0x12}, 1, "loader item cut off by the end of the module"},
        DamageCase{"LiteralCut", {0x13, 1, 2}, 0, "literal bytes cut off by the end of the module"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

}  // namespace
