// The symbol listing written with -t, end to end: which symbols get a line,
// in which order, and the exact bytes of each line.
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

// Two modules with a symbol of every listed kind. ONE enters its code
// symbols neither in the order of their names nor of their values; TWO
// adds code and data behind ONE's, and both name the common block.
std::vector<Module> every_kind() {
  Module one("ONE");
  one.global("absval", ABS, 0xBEEF);
  one.global("start", CODE, 2);
  one.global("longname", CODE, 0);
  one.global("msg", DATA, 0);
  one.global("buf", UDATA, 0);
  one.global("cblk", COMMON, 4);
  one.external("STKTOP");
  one.local("hidden", CODE, 1);
  one.bytes({0x11, 0x22, 0x33, 0x44}).to_data().bytes({'h', 'i', 0});
  one.udata_size(0x10);
  Module two("TWO");
  two.global("zeta", CODE, 0);
  two.global("d2", DATA, 1);
  two.global("cblk", COMMON, 6);
  two.bytes({0x55, 0x66}).to_data().bytes({0x77, 0x88});
  return {one, two};
}

std::vector<Module> no_symbols() {
  Module m("PLAIN");
  m.bytes({0x00, 0x01});
  return {m};
}

std::vector<Module> stktop_referenced() {
  Module m("STK");
  m.external("STKTOP");
  m.bytes({0xC9});
  return {m};
}

std::vector<Module> stktop_defined() {
  Module m("STK");
  m.global("STKTOP", CODE, 0);
  m.bytes({0xC9});
  return {m};
}

std::vector<Module> empty_name() {
  Module m("ANON");
  m.symbol_record(CODE, GLOBAL, 0, 0, name8(""));
  m.global("x", CODE, 1);
  m.bytes({0xC9, 0xC9});
  return {m};
}

std::vector<Module> with_errors() {
  Module m("ERR");
  m.global("here", CODE, 0);
  m.external("missing");
  m.global("blk", COMMON, 0);
  m.bytes({0xC9});
  return {m};
}

struct ListingCase {
  const char* title;
  std::function<std::vector<Module>()> modules;  // the modules of prog.o
  std::vector<std::string> args;                 // prog.o comes last
  std::string output;
  int status;
  std::string listing;
  Bytes image;  // prog.com; none when the link counted errors
};

void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.title; }

const ListingCase kListingCases[] = {
    {"four_lists_in_order_with_exact_lines",
     every_kind,
     {"-t", "-s", "FACE"},
     kBanner + summary(0x100, 6, 0xB, 0x10, 0x26),
     0,
     "BEEF absval\r\n"
     "FACE STKTOP\r\n"
     "0103 _Corg_\r\n"
     "0105 start\r\n"
     "0103 longname\r\n"
     "0107 zeta\r\n"
     "0109 _Cend_\r\n"
     "010A _Dorg_\r\n"
     "010A msg\r\n"
     "010E d2\r\n"
     "010F cblk\r\n"
     "0115 _Dend_\r\n"
     "0116 _Uorg_\r\n"
     "0116 buf\r\n"
     "0126 _Uend_\r\n",
     // code 0x103..0x108, pad, data "hi\0" 77 88 at 0x10A, the common block
     // of 6 at 0x10F, pad.
     {0xC3, 0x03, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00, 'h',
      'i',  0x00, 0x77, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"no_symbols_lists_the_six_linker_symbols",
     no_symbols,
     {"-t", "-s", "8000"},
     kBanner + summary(0x100, 2, 0, 0, 6),
     0,
     "0103 _Corg_\r\n0105 _Cend_\r\n0106 _Dorg_\r\n0106 _Dend_\r\n0106 _Uorg_\r\n0106 _Uend_\r\n",
     {0xC3, 0x03, 0x01, 0x00, 0x01, 0x00}},
    {"stktop_referenced_without_s_is_listed_with_0",
     stktop_referenced,
     {"-t"},
     kBanner + summary(0x100, 1, 0, 0, 4),
     0,
     "0000 STKTOP\r\n0103 _Corg_\r\n0104 _Cend_\r\n0104 _Dorg_\r\n0104 _Dend_\r\n0104 _Uorg_\r\n0104 _Uend_\r\n",
     {0xC3, 0x03, 0x01, 0xC9}},
    {"stktop_defined_by_a_module_is_a_code_symbol",
     stktop_defined,
     {"-t", "-s", "8000"},
     kBanner + summary(0x100, 1, 0, 0, 4),
     0,
     "0103 _Corg_\r\n0103 STKTOP\r\n0104 _Cend_\r\n0104 _Dorg_\r\n0104 _Dend_\r\n0104 _Uorg_\r\n0104 _Uend_\r\n",
     {0xC3, 0x03, 0x01, 0xC9}},
    {"symbol_with_an_empty_name_is_not_listed",
     empty_name,
     {"-t"},
     kBanner + summary(0x100, 2, 0, 0, 6),
     0,
     "0103 _Corg_\r\n0104 x\r\n0105 _Cend_\r\n0106 _Dorg_\r\n0106 _Dend_\r\n0106 _Uorg_\r\n0106 _Uend_\r\n",
     {0xC3, 0x03, 0x01, 0xC9, 0xC9, 0x00}},
    // The undefined external gets no line; the common block of unknown
    // size gets its 2 bytes and its line; no image is written.
    {"link_with_errors_still_gets_its_listing",
     with_errors,
     {"-t"},
     kBanner + "undefined COMMON blk\nUndefined symbol: missing\n" + summary(0x100, 1, 2, 0, 6),
     2,
     "0103 _Corg_\r\n0103 here\r\n0104 _Cend_\r\n0104 _Dorg_\r\n0104 blk\r\n0106 _Dend_\r\n0106 _Uorg_\r\n"
     "0106 _Uend_\r\n",
     {}},
};

class SymListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(SymListing, WritesOneLinePerNamedSymbol) {
  const ListingCase& c = GetParam();
  Sandbox sb;
  const Bytes object = objbuild::object_file(c.modules());
  sb.write("prog.o", object);
  std::vector<std::string> args = c.args;
  args.push_back("prog.o");
  const testsupport::RunResult r = sb.run_linker(args);

  EXPECT_EQ(r.output, c.output);
  EXPECT_EQ(r.status, c.status);
  std::vector<std::string> files{"prog.o", "prog.sym"};
  if (!c.image.empty()) files.push_back("prog.com");
  std::sort(files.begin(), files.end());
  ASSERT_EQ(sb.files(), files);
  EXPECT_EQ(testsupport::to_string(sb.read("prog.sym")), c.listing);
  EXPECT_EQ(sb.read("prog.o"), object);
  if (!c.image.empty()) {
    EXPECT_EQ(sb.read("prog.com"), c.image);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SymListing, ::testing::ValuesIn(kListingCases),
                         [](const auto& info) { return std::string(info.param.title); });

// The listing takes its name from the output name, whatever the input is
// called.
TEST(SymListingName, FollowsTheOutputName) {
  Sandbox sb;
  sb.write("prog.o", objbuild::object_file(no_symbols()));
  const testsupport::RunResult r = sb.run_linker({"-t", "-o", "image.bin", "prog.o"});
  EXPECT_EQ(r.output, kBanner + summary(0, 2, 0, 0, 2));
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(sb.files(), (std::vector<std::string>{"image.bin", "image.sym", "prog.o"}));
  EXPECT_EQ(testsupport::to_string(sb.read("image.sym")),
            "0000 _Corg_\r\n0002 _Cend_\r\n0002 _Dorg_\r\n0002 _Dend_\r\n0002 _Uorg_\r\n0002 _Uend_\r\n");
  EXPECT_EQ(sb.read("image.bin"), (Bytes{0x00, 0x01}));
}

// The listing is text: a newline inside a name goes out as CR LF as well.
TEST(SymListingName, NewlineInANameIsWrittenAsCrLf) {
  Sandbox sb;
  Module m("ODD");
  m.symbol_record(CODE, GLOBAL, 1, 0, Bytes{'a', '\n', 'b'});
  m.bytes({0x00, 0x01});
  sb.write("prog.o", objbuild::object_file({m}));
  const testsupport::RunResult r = sb.run_linker({"-t", "-o", "image.bin", "prog.o"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(testsupport::to_string(sb.read("image.sym")),
            "0000 _Corg_\r\n0001 a\r\nb\r\n0002 _Cend_\r\n0002 _Dorg_\r\n0002 _Dend_\r\n0002 _Uorg_\r\n"
            "0002 _Uend_\r\n");
}

// A listing that cannot be written ends the link; no image follows.
TEST(SymListingFailure, FullDiskIsFatal) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  Sandbox sb;
  sb.write("prog.o", objbuild::object_file(no_symbols()));
  std::filesystem::create_symlink("/dev/full", sb.path("prog.sym"));
  const testsupport::RunResult r = sb.run_linker({"-t", "prog.o"});
  EXPECT_EQ(r.output, kBanner + summary(0x100, 2, 0, 0, 6) + "Out of disk space!\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"prog.o"}));
}

}  // namespace
