// Overlays, end to end: a root program is linked with -r, then an overlay
// is linked with the root's .rsm among its inputs. The overlay refers to the
// root's symbols, lies behind the root's memory and takes the ovr format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "linker/driver.h"
#include "linker/link_context.h"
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

// The root program: 0x20 bytes of code at 0x103 with rstart at its start
// and rfunc 0x10 into it, 4 bytes of data at 0x124 (rdata), 0x10 bytes of
// uninitialised data at 0x128 (rbuf). Its memory ends at 0x138.
Module root_module() {
  Module m("ROOT");
  m.global("rstart", CODE, 0);
  m.global("rfunc", CODE, 0x10);
  m.global("rdata", DATA, 0);
  m.global("rbuf", UDATA, 0);
  Bytes code;
  for (uint8_t b = 0; b < 0x20; ++b) code.push_back(b);
  m.bytes(code).to_data().bytes({0xD0, 0xD1, 0xD2, 0xD3});
  m.udata_size(0x10);
  return m;
}

Bytes root_com() {
  Bytes image{0xC3, 0x03, 0x01};
  for (uint8_t b = 0; b < 0x20; ++b) image.push_back(b);
  image.push_back(0);
  for (uint8_t b : {0xD0, 0xD1, 0xD2, 0xD3}) image.push_back(b);
  return image;
}

const std::string kRootSym =
    "0103 _Corg_\r\n0103 rstart\r\n0113 rfunc\r\n0123 _Cend_\r\n0124 _Dorg_\r\n0124 rdata\r\n0128 _Dend_\r\n"
    "0128 _Uorg_\r\n0128 rbuf\r\n0138 _Uend_\r\n";

Bytes root_rsm() {
  Bytes rsm = {
      0xFE, 0xF0, 0,    0,    0,    0,    0,    0,    0,    0,  // magic, no name
      0x24, 0x01,                                               // code_bytes: end of the code, even
      0x04, 0x00,                                               // data_bytes: 0x128 - 0x124
      0x10, 0x00,                                               // udata_bytes
      0x5E, 0x00, 0x18, 0x00, 0x5E, 0x00,                       // value_offset 94, symbol_offset 24, value_end 94
      0x00, 0x01,                                               // module_length 256
      0x07, 0x08, 0x00, 0x00, 0x00, 0x00, '.',  'o',  'v',  'b',  'g',  'n',  0,    0,    0x02, 0x28, 0x03, 0x01,
      0x00, 0x00, 'r',  's',  't',  'a',  'r',  't',  0,    0,    0x02, 0x28, 0x13, 0x01, 0x00, 0x00, 'r',  'f',
      'u',  'n',  'c',  0,    0,    0,    0x03, 0x28, 0x24, 0x01, 0x00, 0x00, 'r',  'd',  'a',  't',  'a',  0,
      0,    0,    0x09, 0x28, 0x28, 0x01, 0x00, 0x00, 'r',  'b',  'u',  'f',  0,    0,    0,    0,
  };
  rsm.resize(256, 0);
  return rsm;
}

const std::vector<std::string> kRootFiles{"root.com", "root.o", "root.rsm", "root.sym"};

// Links the root program with -t -r in the sandbox and checks all it wrote.
void link_root(const Sandbox& sb) {
  sb.write("root.o", root_module().build());
  const testsupport::RunResult r = sb.run_linker({"-t", "-r", "root.o"});
  ASSERT_EQ(r.output, kBanner + summary(0x100, 0x20, 4, 0x10, 0x38));
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(sb.files(), kRootFiles);
  ASSERT_EQ(sb.read("root.com"), root_com());
  ASSERT_EQ(testsupport::to_string(sb.read("root.sym")), kRootSym);
  ASSERT_EQ(sb.read("root.rsm"), root_rsm());
}

TEST(OverlayRoot, RootLinkWritesImageListingAndRootSymbolModule) {
  Sandbox sb;
  ASSERT_NO_FATAL_FAILURE(link_root(sb));
}

// An overlay that calls rfunc, loads rdata, rbuf and its own ovar, and
// begins at .ovbgn; its entry is 4 bytes into its code.
Module calling_overlay() {
  Module m("OVL");
  m.global(".ovbgn", CODE, 0);
  const uint16_t rfunc = m.external("rfunc");
  const uint16_t rdata = m.external("rdata");
  const uint16_t rbuf = m.external("rbuf");
  m.global("ovar", DATA, 0);
  m.bytes({0xCD}).word(op::symbol(rfunc));
  m.bytes({0x21}).word(op::symbol(rdata));
  m.word(op::symbol(rbuf)).word(op::data(0));
  m.bytes({0xC9});
  m.to_data().bytes({0xAA, 0xBB});
  m.entry(op::code(4));
  m.udata_size(4);
  return m;
}

Module overlay_without_ovbgn() {
  Module m("OVL");
  m.bytes({0xC9});
  return m;
}

// Defines rfunc itself: its definition replaces the root's.
Module overlay_with_own_rfunc() {
  Module m("OVL");
  m.global(".ovbgn", CODE, 0);
  m.global("rfunc", CODE, 1);
  m.bytes({0xC9, 0xC9});
  return m;
}

// Places data at rdata, which lies in the root below the overlay.
Module overlay_writing_root_data() {
  Module m("OVL");
  m.global(".ovbgn", CODE, 0);
  const uint16_t rdata = m.external("rdata");
  m.bytes({0xC9});
  m.data_at(rdata).bytes({1, 2});
  return m;
}

const std::string kOwnRfuncSym =
    "0103 rstart\r\n0124 rdata\r\n0128 rbuf\r\n0138 _Corg_\r\n0138 .ovbgn\r\n0139 rfunc\r\n013A _Cend_\r\n"
    "013A _Dorg_\r\n013A _Dend_\r\n013A _Uorg_\r\n013A _Uend_\r\n";
const Bytes kOwnRfuncOvr{0xF1, 0x00, 0x38, 0x01, 0x02, 0x00, 0x00, 0x00, 0x38, 0x01, 0xC9, 0xC9};

struct OverlayCase {
  const char* title;
  std::function<Module()> overlay;  // written to ovl.o
  std::vector<std::string> args;
  std::string output;
  int status;
  std::map<std::string, std::string> written;  // files the overlay link writes, by name
};

void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.title; }

std::string text(const Bytes& b) { return testsupport::to_string(b); }

const OverlayCase kOverlayCases[] = {
    // Base 0x138 = 0x124 + 4 + 0x10. Code 0x138..0x142, data (ovar) at
    // 0x144, 4 bytes of udata. Header: F1 00, base, 14 image bytes, udata 4,
    // entry 0x13C.
    {"references_to_the_root_get_the_root_values",
     calling_overlay,
     {"-t", "ovl.o", "root.rsm"},
     kBanner + summary(0x138, 0xB, 2, 4, 0x12),
     0,
     {{"ovl.ovr", text({0xF1, 0x00, 0x38, 0x01, 0x0E, 0x00, 0x04, 0x00, 0x3C, 0x01,  // header
                        0xCD, 0x13, 0x01, 0x21, 0x24, 0x01, 0x28, 0x01, 0x44, 0x01,  // code
                        0xC9, 0x00, 0xAA, 0xBB})},
      {"ovl.sym",
       "0103 rstart\r\n0113 rfunc\r\n0124 rdata\r\n0128 rbuf\r\n0138 _Corg_\r\n0138 .ovbgn\r\n0143 _Cend_\r\n"
       "0144 _Dorg_\r\n0144 ovar\r\n0146 _Dend_\r\n0146 _Uorg_\r\n014A _Uend_\r\n"}}},
    {"overlay_must_define_ovbgn",
     overlay_without_ovbgn,
     {"ovl.o", "root.rsm"},
     kBanner + "Undefined symbol: .ovbgn\n" + summary(0x138, 1, 0, 0, 2),
     1,
     {}},
    {"own_code_definition_replaces_a_root_symbol_silently",
     overlay_with_own_rfunc,
     {"-t", "ovl.o", "root.rsm"},
     kBanner + summary(0x138, 2, 0, 0, 2),
     0,
     {{"ovl.ovr", text(kOwnRfuncOvr)}, {"ovl.sym", kOwnRfuncSym}}},
    // The root symbol met first is replaced as well; the first input names
    // the output, with the extension .ovr.
    {"own_code_definition_after_the_root_symbol_replaces_it",
     overlay_with_own_rfunc,
     {"-t", "root.rsm", "ovl.o"},
     kBanner + summary(0x138, 2, 0, 0, 2),
     0,
     {{"root.ovr", text(kOwnRfuncOvr)}, {"root.sym", kOwnRfuncSym}}},
    // A link that stops in pass 2 leaves no image behind: it is made beside
    // its name and put there only when complete.
    {"initialising_data_in_the_root_is_fatal",
     overlay_writing_root_data,
     {"ovl.o", "root.rsm"},
     kBanner + summary(0x138, 1, 0, 0, 2) + "file: ovl.o(OVL) Attempt to initialize data in root.\n",
     10,
     {}},
};

class OverlayLink : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(OverlayLink, LinksAgainstTheRootSymbolModule) {
  const OverlayCase& c = GetParam();
  Sandbox sb;
  ASSERT_NO_FATAL_FAILURE(link_root(sb));
  const Bytes overlay = c.overlay().build();
  sb.write("ovl.o", overlay);
  const testsupport::RunResult r = sb.run_linker(c.args);
  EXPECT_EQ(r.output, c.output);
  EXPECT_EQ(r.status, c.status);

  std::vector<std::string> files = kRootFiles;
  files.push_back("ovl.o");
  for (const auto& [name, contents] : c.written) {
    if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  ASSERT_EQ(sb.files(), files);
  for (const auto& [name, contents] : c.written) EXPECT_EQ(text(sb.read(name)), contents) << name;
  // The root's files are inputs or untouched, except a listing the overlay
  // link names after root.rsm.
  EXPECT_EQ(sb.read("root.rsm"), root_rsm());
  EXPECT_EQ(sb.read("root.com"), root_com());
  if (!c.written.count("root.sym")) {
    EXPECT_EQ(text(sb.read("root.sym")), kRootSym);
  }
  EXPECT_EQ(sb.read("ovl.o"), overlay);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayLink, ::testing::ValuesIn(kOverlayCases),
                         [](const auto& info) { return std::string(info.param.title); });

// In the overlay's link the root's symbols are root symbols (type 6) with
// the root's final values, and the root's sizes are kept for the ovr base.
TEST(OverlayRootSymbols, EnterTheTableAsType6WithTheRootValues) {
  Sandbox sb;
  ASSERT_NO_FATAL_FAILURE(link_root(sb));
  Module m("OVL");
  m.global(".ovbgn", CODE, 0);
  m.external("rdata");
  m.bytes({0xC9});
  sb.write("ovl.o", m.build());

  linker::LinkContext ctx;
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  ctx.out = sink;
  const int status = linker::run_link(
      ctx, {"-o", sb.path("ovl.ovr").string(), sb.path("ovl.o").string(), sb.path("root.rsm").string()});
  std::fclose(sink);
  EXPECT_EQ(status, 0);

  const struct {
    const char* name;
    uint16_t value;
  } expected[] = {{"rstart", 0x103}, {"rfunc", 0x113}, {"rdata", 0x124}, {"rbuf", 0x128}};
  for (const auto& e : expected) {
    const linker::SymbolEntry* s = ctx.symbols.lookup_symbol(e.name);
    ASSERT_NE(s, nullptr) << e.name;
    EXPECT_EQ(s->type, ROOT) << e.name;
    EXPECT_EQ(s->value, e.value) << e.name;
  }
  EXPECT_EQ(ctx.root_code_size, 0x124);
  EXPECT_EQ(ctx.root_data_size, 4);
  EXPECT_EQ(ctx.root_udata_size, 0x10);
  EXPECT_EQ(ctx.output_extension, ".ovr");
  EXPECT_EQ(ctx.base_address, 0x138);
  // The rsm leaves its file entry and no module for pass 2.
  ASSERT_EQ(ctx.input_list.size(), 3u);
  EXPECT_EQ(ctx.input_list[2].kind, linker::InputEntry::kFile);
  EXPECT_EQ(sb.read("ovl.ovr"), (Bytes{0xF1, 0x00, 0x38, 0x01, 0x02, 0x00, 0x00, 0x00, 0x38, 0x01, 0xC9, 0x00}));
}

}  // namespace
