// The loader-item stream, end to end: modules built with objbuild are linked
// by the linker program and the image is compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/linker/pass2_fixture.h"
#include "tools/objbuild/object_builder.h"

namespace {

using namespace objbuild;  // Module, symbol types, flags
using pass2test::Bytes;
using pass2test::cat;
using pass2test::hex;
using pass2test::kBanner;
using pass2test::le;
using pass2test::LinkResult;
using pass2test::put;
using pass2test::summary;

// ---- The fixture: module T behind module PRE, as a bare image at 0x1000 ----
//
//   code  0x1000 PRE (0x20 bytes)   0x1020 T (0x20 bytes)
//   data  0x1040 PRE (0x10 bytes)   0x1050 T (0x10 bytes)
//   udata 0x1060 PRE (8 bytes)      0x1068 T (4 bytes)
//
// T's records and the addresses pass 2 gives them:
//   symbol 0  local "here", code +5        0x1025
//   symbol 1  external "ext" (PRE: data +2) 0x1042
//   symbol 2  local "abs", absolute 0x1234  0x1234
//   value 0   data +3                       0x1053
//   value 1   udata +1                      0x1069
//   value 2   relative to symbol 0, +0x10   0x1035
constexpr uint16_t kTCode = 0x1020, kTData = 0x1050, kTUdata = 0x1068;
constexpr size_t kTAt = 0x20;        // file offset of T's code
constexpr size_t kImageSize = 0x60;  // 0x1000 up to the end of the data

Module pre_module() {
  Module m("PRE");
  m.global("ext", DATA, 2);
  m.code_size(0x20).data_size(0x10).udata_size(8);
  return m;
}

Module t_module(const Bytes& items) {
  Module m("T");
  m.local("here", CODE, 5);
  m.external("ext");
  m.local("abs", ABS, 0x1234);
  m.value_record(DATA, 3);
  m.value_record(UDATA, 1);
  m.value_record(REL, 0x10, 0);
  m.raw(items).end();
  m.code_size(0x20).data_size(0x10).udata_size(4);
  return m;
}

const std::string kFixtureSummary = summary(0x1000, 0x40, 0x20, 0x0C, 0x6C);

LinkResult link_t(const Bytes& items) {
  testsupport::Sandbox sb;
  return pass2test::link_in(sb, {{"t.o", object_file({pre_module(), t_module(items)})}},
                            {"-b", "1000", "-o", "t.img", "t.o"}, "t.img");
}

// The fixture's image with the given bytes at the start of T's code.
Bytes image_with_t_code(const Bytes& code) {
  Bytes image(kImageSize, 0);
  put(image, kTAt, code);
  return image;
}

// ---- Items and operands that store bytes ----

struct StoreCase {
  const char* name;
  Bytes items;
  Bytes stored;  // what lands at T's code start
};

class Stores : public ::testing::TestWithParam<StoreCase> {};

TEST_P(Stores, ItemStoresExactlyTheseBytes) {
  const StoreCase& c = GetParam();
  LinkResult r = link_t(c.items);
  EXPECT_EQ(r.run.output, kBanner + kFixtureSummary);
  EXPECT_EQ(r.run.status, 0);
  ASSERT_TRUE(r.has_image);
  EXPECT_EQ(hex(r.image), hex(image_with_t_code(c.stored)));
}

Bytes sixteen() {
  Bytes b;
  for (uint8_t i = 1; i <= 16; ++i) b.push_back(i);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Items, Stores,
    ::testing::Values(
        // Literal bytes: 0x10 carries one, 0x1F sixteen.
        StoreCase{"literal_one", {0x10, 0xAB}, {0xAB}},
        StoreCase{"literal_sixteen", cat({{0x1F}, sixteen()}), sixteen()},
        // Small constants as word items.
        StoreCase{"const_0x30", {0x30}, le(0x0000)}, StoreCase{"const_0x3F", {0x3F}, le(0x000F)},
        StoreCase{"const_0x40", {0x40}, le(0xFFFF)}, StoreCase{"const_0x4F", {0x4F}, le(0xFFF0)},
        StoreCase{"const_0x50_00", {0x50, 0x00}, le(0xF800)}, StoreCase{"const_0x5F_FF", {0x5F, 0xFF}, le(0x07FF)},
        StoreCase{"const_0x50_80", {0x50, 0x80}, le(0x0000)}, StoreCase{"word_0xF3", {0xF3, 0x34, 0x12}, le(0x1234)},
        StoreCase{"zero_0xF0", {0xF0}, le(0x0000)}, StoreCase{"zero_0xFE", {0xFE}, le(0x0000)},
        // Value and symbol slots.
        StoreCase{"value_slot_0", {0x60, 0x00}, le(0x1053)}, StoreCase{"value_slot_1", {0x61, 0x00}, le(0x1069)},
        StoreCase{"value_slot_2_relative", {0x62, 0x00}, le(0x1035)},
        StoreCase{"symbol_slot_0_local", {0x70, 0x00}, le(0x1025)},
        StoreCase{"symbol_slot_1_external", {0x71, 0x00}, le(0x1042)},
        StoreCase{"symbol_slot_2_absolute", {0x72, 0x00}, le(0x1234)},
        // The module's own segments, short forms (12-bit offset) and long forms (word).
        StoreCase{"code_short", {0xA5, 0x01}, le(kTCode + 0x15)},
        StoreCase{"code_short_max", {0xAF, 0xFF}, le(kTCode + 0xFFF)},
        StoreCase{"code_long", {0xF7, 0x00, 0x10}, le(kTCode + 0x1000)},
        StoreCase{"data_short", {0xB3, 0x00}, le(kTData + 3)},
        StoreCase{"data_long", {0xF8, 0x05, 0x00}, le(kTData + 5)},
        StoreCase{"udata_short", {0xC1, 0x00}, le(kTUdata + 1)},
        StoreCase{"udata_long_wraps", {0xFB, 0xFF, 0xFF}, le(kTUdata - 1)},
        // Symbol slot plus a word, valid inside an expression: (ext + 0x10) + 0.
        StoreCase{"symbol_plus_in_expression", {0x21, 0xD1, 0x00, 0x10, 0x00, 0x30}, le(0x1042 + 0x10)},
        // Code start minus 15.
        StoreCase{"expression_code_minus_15", {0x22, 0xA0, 0x00, 0x3F}, le(kTCode - 15)},
        // Nested: (data+3 - code+0) * 2.
        StoreCase{"nested_expression", {0x23, 0x22, 0xB3, 0x00, 0xA0, 0x00, 0x32}, le((kTData + 3 - kTCode) * 2)},
        // Unary operators read one operand; the literal after it is the next item.
        StoreCase{"not_reads_one_operand", {0x2B, 0x30, 0x10, 0x55}, {0xFF, 0xFF, 0x55}},
        StoreCase{"neg_reads_one_operand", {0x2C, 0x31, 0x10, 0x55}, {0xFF, 0xFF, 0x55}},
        StoreCase{"high_reads_one_operand", {0x2D, 0x70, 0x00, 0x10, 0x55}, {0x10, 0x00, 0x55}},
        StoreCase{"low_reads_one_operand", {0x2E, 0x70, 0x00, 0x10, 0x55}, {0x25, 0x00, 0x55}},
        // One byte: the low 8 bits of its operand.
        StoreCase{"byte_of_symbol", {0xF1, 0x72, 0x00}, {0x34}}, StoreCase{"byte_of_constant", {0xF1, 0x4F}, {0xF0}},
        StoreCase{"byte_of_high_expression", {0xF1, 0x2D, 0x71, 0x00}, {0x10}},
        // Relative word: the value minus the address after the word.
        StoreCase{"relword_backwards", {0xFA, 0xA0, 0x00}, le(0xFFFE)},
        StoreCase{"relword_forwards", {0x10, 0x00, 0xFA, 0x70, 0x00}, cat({{0x00}, le(0x1025 - 0x1023)})},
        // Call opcode: nothing set it, the image format leaves it 0.
        StoreCase{"call_under_image", {0x10, 0x11, 0xF9, 0x10, 0x22}, {0x11, 0x00, 0x22}},
        // Filler and entry store nothing.
        StoreCase{"filler", {0x10, 0x01, 0xFF, 0xFF, 0x10, 0x02}, {0x01, 0x02}},
        StoreCase{"entry_stores_nothing", {0x10, 0x01, 0xF6, 0xA0, 0x00, 0x10, 0x02}, {0x01, 0x02}},
        // Gaps: 0x80 0x00 skips one byte, 0x81 0x00 two.
        StoreCase{"gap_of_one", {0x10, 0x01, 0x80, 0x00, 0x10, 0x02}, {0x01, 0x00, 0x02}},
        StoreCase{"gap_of_two", {0x10, 0x01, 0x81, 0x00, 0x10, 0x02}, {0x01, 0x00, 0x00, 0x02}},
        // An end item other than 0x00 ends the module as well; what follows is never read.
        StoreCase{"end_item_0x0F", {0x10, 0x07, 0x0F, 0x10, 0x08}, {0x07}}),
    [](const ::testing::TestParamInfo<StoreCase>& p) { return std::string(p.param.name); });

TEST(LoaderItems, LongestGapSkips4096Bytes) {
  testsupport::Sandbox sb;
  Module m("G");
  m.bytes({0x01}).raw({0x8F, 0xFF}).bytes({0x02}).code_size(4098);
  LinkResult r = pass2test::link_in(sb, {{"g.o", object_file({m})}}, {"-o", "g.img", "g.o"}, "g.img");
  EXPECT_EQ(r.run.output, kBanner + summary(0, 4098, 0, 0, 4098));
  EXPECT_EQ(r.run.status, 0);
  Bytes expected(4098, 0);
  expected[0] = 0x01;
  expected[4097] = 0x02;
  EXPECT_EQ(hex(r.image), hex(expected));
}

// ---- The sixteen operators ----

struct OperatorCase {
  uint8_t op;
  Bytes a, b;  // b unused for the unary operators 11 to 14
  uint16_t value;
};

TEST(LoaderItems, OperatorsComputeOnSixteenBits) {
  using op::word;
  // Code at 0x1000 (bare image with base 0x1000), so code offsets are visibly relocated.
  const std::vector<OperatorCase> cases = {
      {op::ADD, word(0x1234), word(0x0F00), 0x2134},
      {op::ADD, word(0xFFFF), word(0x0002), 0x0001},  // wraps
      {op::ADD, op::code(0x10), op::constant(5), 0x1015},
      {op::SUB, word(5), word(7), 0xFFFE},
      {op::SUB, op::code(0x30), op::code(0x10), 0x0020},
      {op::MUL, word(0x1234), word(0x0010), 0x2340},  // low 16 bits of 0x12340
      {op::MUL, word(0xFFFD), word(7), 0xFFEB},       // -3 * 7
      {op::DIV, word(7), word(2), 3},
      {op::DIV, word(0xFFF9), word(2), 0xFFFD},       // -7 / 2 = -3, toward zero
      {op::DIV, word(7), word(0xFFFE), 0xFFFD},       // 7 / -2 = -3
      {op::DIV, word(0xFFF9), word(0xFFFE), 3},       // -7 / -2 = 3
      {op::DIV, word(0x1234), word(0), 0},            // by zero: 0
      {op::DIV, word(0x8000), word(0xFFFF), 0x8000},  // -32768 / -1 wraps to -32768
      {op::MOD, word(7), word(3), 1},
      {op::MOD, word(0xFFF9), word(3), 0xFFFF},  // -7 % 3 = -1, the sign of a
      {op::MOD, word(7), word(0xFFFD), 1},       // 7 % -3 = 1
      {op::MOD, word(0x1234), word(0), 0x1234},  // by zero: a
      {op::MOD, word(0x8000), word(0xFFFF), 0},  // -32768 % -1
      {op::AND, word(0xF0F0), word(0x3C3C), 0x3030},
      {op::OR, word(0xF000), word(0x000F), 0xF00F},
      {op::XOR, word(0xFFFF), word(0x0F0F), 0xF0F0},
      {op::SHR, word(0x8000), word(4), 0xF800},  // arithmetic: the sign bit comes in
      {op::SHR, word(0x4000), word(4), 0x0400},
      {op::SHR, word(0x8000), word(15), 0xFFFF},
      {op::SHR, word(0x8000), word(16), 0xFFFF},  // everything shifted out, sign kept
      {op::SHR, word(0x7FFF), word(16), 0x0000},
      {op::SHR, word(0x8001), word(200), 0xFFFF},
      {op::SHR, word(0x8000), word(0x0100), 0x8000},  // the count is the low 8 bits: 0
      {op::SHR, word(0x1234), word(0x0110), 0x0000},  // low 8 bits 0x10
      {op::SHL, word(1), word(15), 0x8000},
      {op::SHL, word(1), word(16), 0x0000},
      {op::SHL, word(0xFFFF), word(20), 0x0000},
      {op::SHL, word(3), word(0x0101), 0x0006},  // low 8 bits 1
      {op::NOT, word(0x1234), {}, 0xEDCB},
      {op::NEG, word(1), {}, 0xFFFF},
      {op::NEG, word(0x8000), {}, 0x8000},
      {op::HIGH, word(0x1234), {}, 0x0012},
      {op::HIGH, word(0xFF80), {}, 0x00FF},
      {op::HIGH, op::code(0x234), {}, 0x0012},
      {op::LOW, word(0x1234), {}, 0x0034},
      {op::LOW, op::code(0x2AB), {}, 0x00AB},
  };
  Module m("OPS");
  for (const OperatorCase& c : cases) m.word(c.op <= 10 ? op::expr(c.op, c.a, c.b) : op::expr1(c.op, c.a));
  const uint16_t size = static_cast<uint16_t>(2 * cases.size());

  testsupport::Sandbox sb;
  LinkResult r =
      pass2test::link_in(sb, {{"ops.o", object_file({m})}}, {"-b", "1000", "-o", "ops.img", "ops.o"}, "ops.img");
  // Division by zero and the overflowing division are no failure of the link.
  EXPECT_EQ(r.run.output, kBanner + summary(0x1000, size, 0, 0, size));
  EXPECT_EQ(r.run.status, 0);
  ASSERT_EQ(r.image.size(), size);
  for (size_t i = 0; i < cases.size(); ++i) {
    uint16_t got = static_cast<uint16_t>(r.image[2 * i] | (r.image[2 * i + 1] << 8));
    EXPECT_EQ(got, cases[i].value) << "case " << i << ", operator " << int(cases[i].op);
  }
}

// ---- Items and operand bytes that end the link ----

struct FatalCase {
  const char* name;
  Bytes items;
  const char* message;
};

class FatalItems : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalItems, LinkEndsWithTheMessageInTheModulesContext) {
  const FatalCase& c = GetParam();
  // A byte is stored first: the failure comes in the middle of the module.
  LinkResult r = link_t(cat({{0x10, 0x99}, c.items}));
  EXPECT_EQ(r.run.output, kBanner + kFixtureSummary + "file: t.o(T) " + c.message + "\n");
  EXPECT_EQ(r.run.status, 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, FatalItems,
                         ::testing::Values(
                             // Item bytes with no meaning; 0xD0 to 0xDF is valid only inside an item.
                             FatalCase{"item_d0", {0xD0, 0x00, 0x00, 0x00}, "Unknown loader item (d0)."},
                             FatalCase{"item_df", {0xDF}, "Unknown loader item (df)."},
                             FatalCase{"item_e0", {0xE0}, "Unknown loader item (e0)."},
                             FatalCase{"item_ef", {0xEF}, "Unknown loader item (ef)."},
                             FatalCase{"item_fc", {0xFC}, "Unknown loader item (fc)."},
                             FatalCase{"item_fd", {0xFD}, "Unknown loader item (fd)."},
                             // Operand first bytes with no meaning, behind 0xF1 or inside an expression.
                             FatalCase{"operand_00", {0xF1, 0x00}, "Unknown loader item (00)."},
                             FatalCase{"operand_1f", {0xF1, 0x1F}, "Unknown loader item (1f)."},
                             FatalCase{"operand_80", {0xF1, 0x80, 0x00}, "Unknown loader item (80)."},
                             FatalCase{"operand_9f", {0xF1, 0x9F, 0x00}, "Unknown loader item (9f)."},
                             FatalCase{"operand_e5", {0xF1, 0xE5}, "Unknown loader item (e5)."},
                             FatalCase{"operand_in_expression", {0x21, 0x30, 0x85, 0x00}, "Unknown loader item (85)."},
                             FatalCase{"operand_of_branch", {0xF2, 0x88}, "Unknown loader item (88)."},
                             FatalCase{"operand_of_entry", {0xF6, 0x0F}, "Unknown loader item (0f)."},
                             // Operators 0 and 15, after their operands have been read.
                             FatalCase{"operator_0", {0x20, 0x31, 0x32}, "Unknown loader item (20)."},
                             FatalCase{"operator_15", {0x2F, 0x31}, "Unknown loader item (2f)."},
                             FatalCase{"operator_0_reads_b_first", {0x20, 0x31, 0xE1}, "Unknown loader item (e1)."},
                             FatalCase{"operator_15_reads_a_first", {0x2F, 0xF4}, "Object file is bad!"}),
                         [](const ::testing::TestParamInfo<FatalCase>& p) { return std::string(p.param.name); });

// ---- Relative branches ----

struct BranchCase {
  const char* name;
  Bytes items;  // T begins at 0x1020
  Bytes stored;
  std::string errors;  // lines after the summary
  int status;
};

class Branches : public ::testing::TestWithParam<BranchCase> {};

TEST_P(Branches, DisplacementFromTheNextAddress) {
  const BranchCase& c = GetParam();
  LinkResult r = link_t(c.items);
  EXPECT_EQ(r.run.output, kBanner + kFixtureSummary + c.errors);
  EXPECT_EQ(r.run.status, c.status);
  ASSERT_TRUE(r.has_image) << "an error of pass 2 lets the image complete";
  EXPECT_EQ(hex(r.image), hex(image_with_t_code(c.stored)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Branches,
    ::testing::Values(
        BranchCase{"to_next_address", {0xF2, 0xA1, 0x00}, {0x00}, "", 0},
        BranchCase{"to_itself", {0xF2, 0xA0, 0x00}, {0xFF}, "", 0},
        BranchCase{"forward_127", {0xF2, 0xA0, 0x08}, {0x7F}, "", 0},  // code+0x80 = pc+128
        BranchCase{"forward_128", {0xF2, 0xA1, 0x08}, {0x80}, "file: t.o(T) Branch out of range @pc=1020\n", 1},
        BranchCase{"back_128", {0xF2, 0xF3, 0xA1, 0x0F}, {0x80}, "", 0},  // to 0x0FA1 = pc+1-128
        BranchCase{"back_129", {0xF2, 0xF3, 0xA0, 0x0F}, {0x7F}, "file: t.o(T) Branch out of range @pc=1020\n", 1},
        BranchCase{
            "half_the_memory_away", {0xF2, 0xF3, 0x21, 0x90}, {0x00}, "file: t.o(T) Branch out of range @pc=1020\n", 1},
        BranchCase{"to_a_symbol", {0x10, 0x00, 0xF2, 0x70, 0x00}, {0x00, 0x03}, "", 0},  // 0x1025 from 0x1022
        // pc is the address of the displacement byte; every bad branch counts.
        BranchCase{"two_out_of_range",
                   {0x12, 0x01, 0x02, 0x03, 0xF2, 0xA0, 0x10, 0xF2, 0xF3, 0x00, 0x00},
                   {0x01, 0x02, 0x03, 0xFC, 0xDB},
                   "file: t.o(T) Branch out of range @pc=1023\nfile: t.o(T) Branch out of range @pc=1024\n",
                   2}),
    [](const ::testing::TestParamInfo<BranchCase>& p) { return std::string(p.param.name); });

// ---- Segments ----

TEST(LoaderItems, SegmentSwitchesResumeWhereEachSegmentStopped) {
  Module m("SEG");
  const uint16_t blk = m.global("blk", COMMON, 4);
  m.bytes({0x01}).to_data().bytes({0xAA}).to_code().bytes({0x02}).to_data().bytes({0xBB});
  m.data_at(blk).bytes({0xCC, 0xDD});  // into the common block
  m.to_code().bytes({0x03}).to_data().bytes({0xEE});
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"s.o", object_file({m})}}, {"-o", "s.img", "s.o"}, "s.img");
  // Bare image at 0: code 0..2, data from 4 (3 bytes), then blk at 7..10.
  EXPECT_EQ(r.run.output, kBanner + summary(0, 3, 7, 0, 12));
  EXPECT_EQ(r.run.status, 0);
  const Bytes expected = {
      0x01, 0x02, 0x03, 0x00,  // code, one byte of padding to the even data origin
      0xAA, 0xBB, 0xEE,        // data, resumed twice
      0xCC, 0xDD, 0x00, 0x00,  // blk
      0x00,                    // the image is rounded up to even
  };
  EXPECT_EQ(hex(r.image), hex(expected));
}

TEST(LoaderItems, DataAtAnExternalDataSymbol) {
  Module table("TABLE");
  table.global("tbl", DATA, 2);
  table.to_data().bytes({0x11, 0x22, 0x33, 0x44});
  Module fill("FILL");
  const uint16_t tbl = fill.external("tbl");
  fill.bytes({0xC9}).data_at(tbl).bytes({0x55}).word(op::code(0)).to_code().bytes({0xC8});
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"a.o", object_file({table, fill})}}, {"-o", "a.img", "a.o"}, "a.img");
  // Code: FILL at 0..1, resumed after the data. Data from 2: TABLE's four
  // bytes, tbl = 4. FILL overwrites from tbl on: 0x55, then the word 0 (its
  // code start), whose high byte falls past the end of the 6-byte image and
  // is dropped.
  EXPECT_EQ(r.run.output, kBanner + summary(0, 2, 4, 0, 6));
  EXPECT_EQ(r.run.status, 0);
  const Bytes expected = {0xC9, 0xC8, 0x11, 0x22, 0x55, 0x00};
  EXPECT_EQ(hex(r.image), hex(expected));
}

TEST(LoaderItems, EndOfModuleAdvancesByTheHeadersSizes) {
  // A declares more than it stores; B begins where A's header says A ends.
  Module a("A");
  a.bytes({0x01, 0x02}).to_data().bytes({0xA1});
  a.code_size(8).data_size(6).udata_size(4);
  Module b("B");
  b.bytes({0x42}).word(op::udata(0)).to_data().bytes({0x43});
  b.udata_size(2);
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"ab.o", object_file({a, b})}}, {"-o", "ab.img", "ab.o"}, "ab.img");
  // Code: A 0..7, B 8..10. Data from 12: A 12..17, B 18. Udata from 20: A 20..23, B 24.
  EXPECT_EQ(r.run.output, kBanner + summary(0, 11, 7, 6, 20 + 6));
  EXPECT_EQ(r.run.status, 0);
  Bytes expected(20, 0);
  put(expected, 0, {0x01, 0x02});
  put(expected, 8, cat({{0x42}, le(24)}));
  put(expected, 12, {0xA1});
  put(expected, 18, {0x43});
  EXPECT_EQ(hex(r.image), hex(expected));
}

}  // namespace
