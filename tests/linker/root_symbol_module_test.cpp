// The root-symbol module written with -r, end to end: its header, the
// .ovbgn record, which global symbols it carries and how it is padded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"

namespace {

using objbuild::Bytes;
using objbuild::Module;
using testsupport::Sandbox;
using namespace objbuild;  // symbol types and flags

using linkfix::kBanner;
constexpr auto* summary = &linkfix::summary_line;

uint16_t word_at(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

struct Rec {
  uint8_t type;
  uint16_t value;
  std::string name;
};

void put_record(Bytes& out, uint8_t type, uint8_t flags, uint16_t value, const std::string& name) {
  out.push_back(type);
  out.push_back(flags);
  put_word(out, value);
  put_word(out, 0);
  const Bytes n = name8(name);
  out.insert(out.end(), n.begin(), n.end());
}

// The file as the writer lays it out: header, the .ovbgn reference, one
// record with flags 0x28 per root symbol, then zeros up to the next
// multiple of 256 above the records.
Bytes rsm_file(uint16_t code_bytes, uint16_t data_bytes, uint16_t udata_bytes, const std::vector<Rec>& recs) {
  Bytes out(24, 0);
  put_record(out, EXTERN, GLOBAL, 0, ".ovbgn");
  for (const Rec& r : recs) put_record(out, r.type, GLOBAL | ROOTSYM, r.value, r.name);
  const uint16_t end = static_cast<uint16_t>(out.size());
  const uint16_t length = static_cast<uint16_t>((end + 256) & 0xFF00);
  out.resize(length, 0);
  Bytes header;
  put_word(header, ROOT_MAGIC);
  header.resize(10, 0);  // name: 8 NUL bytes
  put_word(header, code_bytes);
  put_word(header, data_bytes);
  put_word(header, udata_bytes);
  put_word(header, end);  // value_offset
  put_word(header, 24);   // symbol_offset
  put_word(header, end);  // value_end
  put_word(header, length);
  std::copy(header.begin(), header.end(), out.begin());
  return out;
}

// 0x20 bytes of code, 00 to 1F.
Module with_code(const std::string& name) {
  Module m(name);
  Bytes code;
  for (uint8_t b = 0; b < 0x20; ++b) code.push_back(b);
  m.bytes(code);
  return m;
}

// The com image of with_code() followed by `data`.
Bytes com_of_code(const Bytes& data) {
  Bytes image{0xC3, 0x03, 0x01};
  for (uint8_t b = 0; b < 0x20; ++b) image.push_back(b);
  image.push_back(0);  // 0x123: the data starts at the even 0x124
  image.insert(image.end(), data.begin(), data.end());
  if (image.size() % 2) image.push_back(0);
  return image;
}

TEST(RootSymbolModule, WithoutGlobalsIsOneRecordIn256Bytes) {
  Sandbox sb;
  sb.write("root.o", with_code("ROOT").build());
  const testsupport::RunResult r = sb.run_linker({"-r", "root.o"});
  EXPECT_EQ(r.output, kBanner + summary(0x100, 0x20, 0, 0, 0x24));
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(sb.files(), (std::vector<std::string>{"root.com", "root.o", "root.rsm"}));
  EXPECT_EQ(sb.read("root.com"), com_of_code({}));

  const Bytes rsm = sb.read("root.rsm");
  ASSERT_EQ(rsm.size(), 256u);
  EXPECT_EQ(word_at(rsm, 0), 0xF0FE);
  EXPECT_EQ(Bytes(rsm.begin() + 2, rsm.begin() + 10), Bytes(8, 0));
  EXPECT_EQ(word_at(rsm, 10), 0x124);  // the end of the code, 0x123, made even
  EXPECT_EQ(word_at(rsm, 12), 0);
  EXPECT_EQ(word_at(rsm, 14), 0);
  EXPECT_EQ(word_at(rsm, 16), 38);   // value_offset
  EXPECT_EQ(word_at(rsm, 18), 24);   // symbol_offset
  EXPECT_EQ(word_at(rsm, 20), 38);   // value_end
  EXPECT_EQ(word_at(rsm, 22), 256);  // module_length
  const Bytes ovbgn{0x07, 0x08, 0, 0, 0, 0, '.', 'o', 'v', 'b', 'g', 'n', 0, 0};
  EXPECT_EQ(Bytes(rsm.begin() + 24, rsm.begin() + 38), ovbgn);
  EXPECT_EQ(Bytes(rsm.begin() + 38, rsm.end()), Bytes(256 - 38, 0));
  EXPECT_EQ(rsm, rsm_file(0x124, 0, 0, {}));
}

TEST(RootSymbolModule, RecordsEndingOnAMultipleOf256AreFollowedBy256Zeros) {
  Sandbox sb;
  Module m = with_code("ROOT");
  std::vector<Rec> recs;
  char name[16];
  for (uint16_t i = 0; i < 107; ++i) {
    std::snprintf(name, sizeof name, "g%03u", static_cast<unsigned>(i));
    m.global(name, ABS, static_cast<uint16_t>(0x1000 + i));
    recs.push_back({ABS, static_cast<uint16_t>(0x1000 + i), name});
  }
  sb.write("root.o", m.build());
  const testsupport::RunResult r = sb.run_linker({"-r", "root.o"});
  EXPECT_EQ(r.output, kBanner + summary(0x100, 0x20, 0, 0, 0x24));
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(sb.files(), (std::vector<std::string>{"root.com", "root.o", "root.rsm"}));

  const Bytes rsm = sb.read("root.rsm");
  ASSERT_EQ(rsm.size(), 1792u);
  EXPECT_EQ(word_at(rsm, 16), 1536);
  EXPECT_EQ(word_at(rsm, 20), 1536);
  EXPECT_EQ(word_at(rsm, 22), 1792);
  EXPECT_EQ(Bytes(rsm.begin() + 1536, rsm.end()), Bytes(256, 0));
  // The last record: g106 = 0x106A.
  const Bytes last{0x01, 0x28, 0x6A, 0x10, 0, 0, 'g', '1', '0', '6', 0, 0, 0, 0};
  EXPECT_EQ(Bytes(rsm.begin() + 1522, rsm.begin() + 1536), last);
  EXPECT_EQ(rsm, rsm_file(0x124, 0, 0, recs));
}

// Which symbols the file carries: every global with a value, list by list
// (absolute, code, data, udata) in the order of the listing; never the
// linker's own symbols, locals or undefined externals.
struct ContentCase {
  const char* title;
  std::function<Module()> module;
  std::vector<std::string> options;  // before root.o
  std::string output;
  int status;
  Bytes rsm;
  Bytes image;  // root.com, none when the link counted errors
};

void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.title; }

Module every_kind() {
  Module m = with_code("ROOT");
  m.global("absv", ABS, 0x1234);
  m.global("weakv", WEAK, 0x5678);
  m.global("start", CODE, 0);
  m.local("loc", CODE, 4);
  m.global("dat", DATA, 0);
  m.global("ubuf", UDATA, 0);
  m.global("comm", COMMON, 4);
  m.external("sized", 8);
  m.external("STKTOP");
  m.external("missing");
  m.to_data().bytes({1, 2, 3, 4, 5});
  m.udata_size(0x10);
  return m;
}

Module udata_far_away() {
  Module m = with_code("ROOT");
  m.global("dat", DATA, 0);
  m.global("ub", UDATA, 0);
  m.to_data().bytes({1, 2, 3, 4});
  m.udata_size(2);
  return m;
}

const ContentCase kContentCases[] = {
    // Code 0x103..0x122, data 0x124 (5 bytes, then comm of 4 at 0x129),
    // udata from 0x12E (ubuf 0x10 bytes, then sized at 0x13E).
    {"every_kind_of_global_and_none_other",
     every_kind,
     {"-s", "F000"},
     kBanner + "Undefined symbol: missing\n" + summary(0x100, 0x20, 9, 0x18, 0x46),
     1,
     rsm_file(0x124, 0x0A, 0x18,
              {{ABS, 0x1234, "absv"},
               {WEAK, 0x5678, "weakv"},
               {ABS, 0xF000, "STKTOP"},
               {CODE, 0x103, "start"},
               {DATA, 0x124, "dat"},
               {COMMON, 0x129, "comm"},
               {UDATA, 0x12E, "ubuf"},
               {UDATA, 0x13E, "sized"}}),
     {}},
    // data_bytes spans from the data to the given start of the udata.
    {"data_bytes_reach_the_udata_origin",
     udata_far_away,
     {"-u", "2000"},
     kBanner + summary(0x100, 0x20, 4, 2, 0x2A),
     0,
     rsm_file(0x124, 0x1EDC, 2, {{DATA, 0x124, "dat"}, {UDATA, 0x2000, "ub"}}),
     com_of_code({1, 2, 3, 4})},
};

class RootSymbolContents : public ::testing::TestWithParam<ContentCase> {};

TEST_P(RootSymbolContents, CarriesTheRootGlobals) {
  const ContentCase& c = GetParam();
  Sandbox sb;
  sb.write("root.o", c.module().build());
  std::vector<std::string> args = c.options;
  args.push_back("-r");
  args.push_back("root.o");
  const testsupport::RunResult r = sb.run_linker(args);
  EXPECT_EQ(r.output, c.output);
  EXPECT_EQ(r.status, c.status);
  std::vector<std::string> files{"root.o", "root.rsm"};
  if (!c.image.empty()) files.push_back("root.com");
  std::sort(files.begin(), files.end());
  ASSERT_EQ(sb.files(), files);
  EXPECT_EQ(sb.read("root.rsm"), c.rsm);
  if (!c.image.empty()) {
    EXPECT_EQ(sb.read("root.com"), c.image);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RootSymbolContents, ::testing::ValuesIn(kContentCases),
                         [](const auto& info) { return std::string(info.param.title); });

// The listing is written first, then the root-symbol module fails to be
// created: a fatal error, and no image.
TEST(RootSymbolModule, CannotBeCreated) {
  Sandbox sb;
  Module m = with_code("ROOT");
  m.global("start", CODE, 0);
  sb.write("root.o", m.build());
  std::filesystem::create_directory(sb.path("root.rsm"));
  const testsupport::RunResult r = sb.run_linker({"-t", "-r", "root.o"});
  EXPECT_EQ(r.output,
            kBanner + summary(0x100, 0x20, 0, 0, 0x24) + "Cannot create overlay symbol table output root.rsm\n");
  EXPECT_EQ(r.status, 10);
  ASSERT_EQ(sb.files(), (std::vector<std::string>{"root.o", "root.sym"}));
  EXPECT_EQ(testsupport::to_string(sb.read("root.sym")),
            "0103 _Corg_\r\n0103 start\r\n0123 _Cend_\r\n0124 _Dorg_\r\n0124 _Dend_\r\n0124 _Uorg_\r\n"
            "0124 _Uend_\r\n");
}

// The root-symbol module takes its name from the output name.
TEST(RootSymbolModule, FollowsTheOutputName) {
  Sandbox sb;
  sb.write("root.o", with_code("ROOT").build());
  const testsupport::RunResult r = sb.run_linker({"-r", "-o", "prog.com", "root.o"});
  EXPECT_EQ(r.output, kBanner + summary(0x100, 0x20, 0, 0, 0x24));
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(sb.files(), (std::vector<std::string>{"prog.com", "prog.rsm", "root.o"}));
  EXPECT_EQ(sb.read("prog.rsm"), rsm_file(0x124, 0, 0, {}));
  EXPECT_EQ(sb.read("prog.com"), com_of_code({}));
}

// A root-symbol module that cannot be written ends the link; no image
// follows.
TEST(RootSymbolModule, FullDiskIsFatal) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  Sandbox sb;
  sb.write("root.o", with_code("ROOT").build());
  std::filesystem::create_symlink("/dev/full", sb.path("root.rsm"));
  const testsupport::RunResult r = sb.run_linker({"-r", "root.o"});
  EXPECT_EQ(r.output, kBanner + summary(0x100, 0x20, 0, 0, 0x24) + "Out of disk space!\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"root.o"}));
}

}  // namespace
