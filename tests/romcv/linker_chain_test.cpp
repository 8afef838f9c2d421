// The two tools together: a program linked as a com image with its symbol
// listing, converted by romcv and read back through objcopy.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/romcv/fixture.h"
#include "tools/objbuild/object_builder.h"

namespace romcv_test {
namespace {

// The values of the listing's lines, by name.
std::map<std::string, unsigned> listing_values(const std::string& text) {
  std::map<std::string, unsigned> values;
  std::istringstream in(text);
  std::string value, name;
  while (in >> value >> name) values[name] = static_cast<unsigned>(std::stoul(value, nullptr, 16));
  return values;
}

TEST(LinkerChain, ConvertsWhatTheLinkerWrote) {
  ASSERT_TRUE(testsupport::installed(testsupport::kObjcopy, "binutils"));
  objbuild::Module m("prog");
  m.global("start", objbuild::CODE, 0x10);
  m.bytes(pattern(0x30, 0x10));
  m.to_data();
  m.bytes(pattern(0x25, 0x80));
  m.entry(objbuild::op::code(0x10));
  Sandbox sb;
  sb.write("prog.o", objbuild::object_file({m}));
  RunResult link = sb.run_linker({"-t", "-o", "prog.com", "prog.o"});
  ASSERT_EQ(link.status, 0) << link.output;
  ASSERT_TRUE(sb.exists("prog.sym"));
  auto v = listing_values(testsupport::to_string(sb.read("prog.sym")));
  const unsigned corg = v["_Corg_"], cend = v["_Cend_"], dorg = v["_Dorg_"], dend = v["_Dend_"];
  ASSERT_EQ(corg, 0x103u);
  ASSERT_EQ(cend, 0x133u);

  RunResult r = sb.run_romcv({"prog.com"});
  EXPECT_EQ(r.output, summary(0x100, corg, cend, dorg, dend));
  EXPECT_EQ(r.status, 0);
  const Bytes image = sb.read("prog.com");
  ASSERT_GE(image.size(), dend - 0x100);
  EXPECT_EQ(slice(image, 0, 3), (Bytes{0xC3, 0x13, 0x01}));  // the jump leads to start
  // The jump, the code, then the data: the data records run on at cend,
  // whatever lies between the segments in the image.
  Bytes expected = slice(image, 0, cend - 0x100);
  const Bytes data = slice(image, dorg - 0x100, dend - dorg);
  EXPECT_EQ(data, pattern(0x25, 0x80));
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(objcopy_decode(sb, "prog.hex"), expected);
}

}  // namespace
}  // namespace romcv_test
