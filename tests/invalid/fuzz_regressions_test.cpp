// Inputs that the fuzz targets (fuzz/) or a review of their reach found to
// crash the linker or run into undefined behaviour. Each case runs the linker
// end to end and checks what it must print, its exit status and the image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"

namespace {

namespace op = objbuild::op;
using objbuild::Bytes;
using objbuild::Module;
using testsupport::Sandbox;

using linkfix::kBanner;
// One module with exactly one word of code, linked as a bare image: the word
// lies at 0 and the image is 2 bytes.
const std::string kOneWordSummary = "Base: 0000   Code: 0002  Data: 0000  Udata: 0000  Total: 000002\n";

void expect_one_word_image(const Module& m, uint16_t word) {
  Sandbox sb;
  sb.write("x.o", objbuild::object_file({m}));

  auto r = sb.run_linker({"-o", "x.bin", "x.o"});

  EXPECT_EQ(r.output, kBanner + kOneWordSummary);
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(sb.exists("x.bin"));
  EXPECT_EQ(sb.read("x.bin"), (Bytes{static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)}));
}

// The product of two words is their product's low 16 bits. The product of
// two large words does not fit a signed int, so multiplying the promoted
// words as int (as apply_operator once did) is a signed overflow: a clang
// build with -fsanitize=undefined stops the linker there, while other builds
// happen to store the right word.
TEST(FuzzRegression, ProductOfLargeWordsKeepsItsLow16Bits) {
  struct Case {
    uint16_t a, b, product;
  };
  const Case cases[] = {
      {0xA0F6, 0xFD43, 0x3E62},  // the input the fuzzer found first
      {0xFFFF, 0xFFFF, 0x0001}, {0xFFF3, 0xFFF3, 0x00A9}, {0xCA84, 0xFFF8, 0xABE0}, {0x8000, 0x0002, 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.a << " * " << c.b);
    Module m("MUL");
    m.word(op::expr(op::MUL, op::word(c.a), op::word(c.b)));
    expect_one_word_image(m, c.product);
  }
}

// An operand may nest expressions to any depth. An evaluator that recurses
// once per nesting level (as read_operand once did) overflows the stack on
// these and dies with SIGSEGV; about 200,000 levels were enough with an 8 MB
// stack.
TEST(FuzzRegression, DeeplyNestedExpressionsAreEvaluated) {
  // Records first, so the items follow the header whatever their length; a
  // module length of 24 points at operator bytes, which end the file.
  auto deep_module = [](const Bytes& items) {
    Module m("DEEP");
    m.symbols_first().module_length(24).code_size(2);
    m.raw(items);
    m.end();
    return m;
  };
  {
    SCOPED_TRACE("2,097,153 NOT operators around 0");
    Bytes items(size_t{1} << 21 | 1, 0x20 + op::NOT);
    items.push_back(0x30);
    expect_one_word_image(deep_module(items), 0xFFFF);
  }
  {
    SCOPED_TRACE("((1 + 1) + 1) ... + 1 with 1,049,139 additions");
    constexpr size_t kAdditions = (size_t{1} << 20) + 0x233;
    Bytes items(kAdditions, 0x20 + op::ADD);
    items.insert(items.end(), kAdditions + 1, 0x31);
    expect_one_word_image(deep_module(items), 0x0234);
  }
}

}  // namespace
