// Programs at the top of the target's 64 KB: the layout is checked on true
// values, without the 16-bit wrap. A segment that would end above 0x10000 is
// an error counted at the layout step (summary line and listing still come,
// no image); one that ends exactly at 0x10000 links.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/linker_fixtures.h"

namespace {

using linkfix::kBanner;
using linkfix::listing;
using linkfix::summary_line;
using objbuild::Module;
using testsupport::Bytes;
using testsupport::RunResult;
using testsupport::Sandbox;
using testsupport::to_bytes;

const std::string kTooLarge = "Program is too large to link.\n";

// A module that declares its segment sizes and stores nothing.
Module sized(const std::string& name, uint16_t code, uint16_t data = 0, uint16_t udata = 0) {
  Module m(name);
  m.code_size(code).data_size(data).udata_size(udata);
  return m;
}

Module with_common(Module m, const std::string& name, uint16_t size) {
  m.global(name, objbuild::COMMON, size);
  return m;
}

Module with_sized_external(Module m, const std::string& name, uint16_t size) {
  m.external(name, size);
  return m;
}

// The listing's lines of the linker-defined symbols, with `extra` at its place.
std::string bounds(uint16_t corg, uint16_t cend, uint16_t dorg, uint16_t dend, uint16_t uorg, uint16_t uend,
                   const std::vector<std::pair<uint16_t, std::string>>& extra_data = {},
                   const std::vector<std::pair<uint16_t, std::string>>& extra_udata = {}) {
  std::vector<std::pair<uint16_t, std::string>> lines{{corg, "_Corg_"}, {cend, "_Cend_"}, {dorg, "_Dorg_"}};
  lines.insert(lines.end(), extra_data.begin(), extra_data.end());
  lines.push_back({dend, "_Dend_"});
  lines.push_back({uorg, "_Uorg_"});
  lines.insert(lines.end(), extra_udata.begin(), extra_udata.end());
  lines.push_back({uend, "_Uend_"});
  return listing(lines);
}

struct TooLargeCase {
  const char* name = "";
  std::vector<std::string> words = {};  // given before -t and the inputs
  std::vector<Module> modules = {};     // big.o
  std::string summary = {};
  std::string listing = {};  // big.sym, or the side file of -o
  std::string sym_name = "big.sym";
};

void PrintTo(const TooLargeCase& c, std::ostream* os) { *os << c.name; }

class TooLarge : public testing::TestWithParam<TooLargeCase> {};

TEST_P(TooLarge, IsAnErrorCountedAtTheLayoutStep) {
  const TooLargeCase& c = GetParam();
  Sandbox sb;
  sb.write("big.o", objbuild::object_file(c.modules));
  std::vector<std::string> args = c.words;
  args.insert(args.end(), {"-t", "big.o"});
  RunResult r = sb.run_linker(args);
  EXPECT_EQ(r.output, kBanner + kTooLarge + c.summary);
  EXPECT_EQ(r.status, 1);
  linkfix::expect_files(sb, {"big.o"}, {{c.sym_name, to_bytes(c.listing)}});
}

// Totals are the true extent of the image plus the 16-bit udata size; the
// sizes and the listing keep their 16-bit values.
INSTANTIATE_TEST_SUITE_P(Segments, TooLarge,
                         testing::Values(TooLargeCase{"code_past_the_top",
                                                      {},
                                                      {sized("BIG", 0xFFFE)},
                                                      summary_line(0x100, 0xFFFE, 0, 0, 0x10002),
                                                      bounds(0x103, 0x101, 0x102, 0x102, 0x102, 0x102)},
                                         // 0x8000 + 0x8001 wraps to a code size of 1.
                                         TooLargeCase{"code_summed_past_the_top",
                                                      {"-o", "big.bin"},
                                                      {sized("A", 0x8000), sized("B", 0x8001)},
                                                      summary_line(0, 1, 0, 0, 0x10002),
                                                      bounds(0, 1, 2, 2, 2, 2),
                                                      "big.sym"},
                                         TooLargeCase{"data_past_the_top",
                                                      {"-o", "big.bin", "-d", "ff80"},
                                                      {sized("BIG", 0, 0x100)},
                                                      summary_line(0, 0, 0x100, 0, 0x10080),
                                                      bounds(0, 0, 0xFF80, 0x80, 0x80, 0x80)},
                                         TooLargeCase{"common_block_past_the_top",
                                                      {"-o", "big.bin"},
                                                      {with_common(sized("BIG", 2, 0xFFF0), "BLK", 0x20)},
                                                      summary_line(0, 2, 0x10, 0, 0x10012),
                                                      bounds(0, 2, 2, 0x12, 0x12, 0x12, {{0xFFF2, "BLK"}})},
                                         TooLargeCase{"sized_external_past_the_top",
                                                      {"-o", "big.bin"},
                                                      {with_sized_external(sized("BIG", 2, 0, 0xFFF0), "BUF", 0x20)},
                                                      summary_line(0, 2, 0, 0x10, 0x12),
                                                      bounds(0, 2, 2, 2, 2, 0x12, {}, {{0xFFF2, "BUF"}})},
                                         TooLargeCase{"udata_past_the_top",
                                                      {"-o", "big.bin", "-u", "f000"},
                                                      {sized("BIG", 2, 0, 0x2000)},
                                                      summary_line(0, 2, 0, 0x2000, 0x2002),
                                                      bounds(0, 2, 2, 2, 0xF000, 0x1000)},
                                         // The start-up jump takes 0xFFFF to 0x10001, and the code begins above it.
                                         TooLargeCase{"com_base_at_the_top",
                                                      {"-b", "ffff"},
                                                      {sized("BIG", 0)},
                                                      summary_line(0xFFFF, 0, 0, 0, 4),
                                                      bounds(2, 2, 2, 2, 2, 2)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ROM that fills memory to the top: the code ends exactly at 0x10000, and
// the empty data and udata segments placed there are not below the base.
TEST(ToTheTop, ARomFillsMemoryAndConvertsWhole) {
  Sandbox sb;
  const Module top = linkfix::code_module("TOP", "top", 0x800);
  sb.write("top.o", objbuild::object_file({top}));
  RunResult r = sb.run_linker({"-t", "-b", "f800", "-o", "top.bin", "top.o"});
  EXPECT_EQ(r.output, kBanner + summary_line(0xF800, 0x800, 0, 0, 0x800));
  EXPECT_EQ(r.status, 0);
  Bytes code(0x800);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i);
  const std::string sym = bounds(0xF800, 0, 0, 0, 0, 0);
  // The code symbol follows _Corg_.
  const std::string expected_sym = sym.substr(0, 13) + "F800 top\r\n" + sym.substr(13);
  linkfix::expect_files(sb, {"top.o"}, {{"top.bin", code}, {"top.sym", to_bytes(expected_sym)}});

  // The converter takes the code range up to the top, wrapping to 0: 128
  // records of 16 bytes, the last two shown here, then the end record.
  RunResult hex = sb.run_romcv({"top.bin", "-bf800", "-ttop.sym"});
  EXPECT_EQ(hex.output, "Base: f800  Corg: f800  Cend:    0  Dorg:    0  Dend:    0\n");
  EXPECT_EQ(hex.status, 0);
  const std::string text = testsupport::to_string(sb.read("top.hex"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 129);
  EXPECT_EQ(text.substr(0, 9), ":10F80000");
  EXPECT_EQ(text.substr(text.size() - 2 * 45 - 13),
            ":10FFE000E0E1E2E3E4E5E6E7E8E9EAEBECEDEEEF99\r\n"
            ":10FFF000F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF89\r\n"
            ":00000001FF\r\n");
}

TEST(ToTheTop, ComCodeMayEndAtTheTop) {
  Sandbox sb;
  // Two modules: one module's loader items for 0xFEFD literal bytes would pass
  // the 65,535 bytes its header can describe. The first ends on a multiple of
  // 256, so the counting bytes run on unbroken.
  sb.write("big.o", objbuild::object_file({linkfix::code_module("BIG", "big", 0x8000),
                                           linkfix::code_module("BIG2", "big2", 0xFEFD - 0x8000)}));
  RunResult r = sb.run_linker({"big.o"});
  EXPECT_EQ(r.output, kBanner + summary_line(0x100, 0xFEFD, 0, 0, 0xFF00));
  EXPECT_EQ(r.status, 0);
  Bytes code(0xFEFD);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i);
  linkfix::expect_files(sb, {"big.o"},
                        {{"big.com", linkfix::image_at(0x100, 0xFF00, {{0x100, {0xC3, 0x03, 0x01}}, {0x103, code}})}});
}

}  // namespace
