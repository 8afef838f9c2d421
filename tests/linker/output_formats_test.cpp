// Output formats, end to end: the extension of the output name picks com
// (jump to the entry at the base), ovr (10-byte header above a root program)
// or a bare image; $MEMRY is patched at the end of pass 2.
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

// Four bytes of code: LD A,1; the call opcode item; RET.
Module program() {
  Module m("P");
  m.bytes({0x3E, 0x01}).call().bytes({0xC9});
  return m;
}

// ---- Layout by format ----

struct FormatCase {
  const char* name;
  std::vector<std::string> args;  // p.o is the only input
  std::string output;
  std::string summary;
  Bytes image;
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, ImageIsLaidOutByTheExtension) {
  const FormatCase& c = GetParam();
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"p.o", object_file({program()})}}, c.args, c.output);
  EXPECT_EQ(r.run.output, kBanner + c.summary);
  EXPECT_EQ(r.run.status, 0);
  ASSERT_TRUE(r.has_image);
  EXPECT_EQ(hex(r.image), hex(c.image));
}

const Bytes kComCode = {0x3E, 0x01, 0xCD, 0xC9};    // the call item stores 0xCD
const Bytes kImageCode = {0x3E, 0x01, 0x00, 0xC9};  // and 0 in a bare image

INSTANTIATE_TEST_SUITE_P(
    Cases, Formats,
    ::testing::Values(
        // com: base 0x100, code at 0x103 behind a jump to it; data from 0x108.
        FormatCase{"com", {"p.o"}, "p.com", summary(0x100, 4, 0, 0, 8), cat({{0xC3, 0x03, 0x01}, kComCode, {0x00}})},
        FormatCase{"com_in_capitals",
                   {"-o", "P.COM", "p.o"},
                   "P.COM",
                   summary(0x100, 4, 0, 0, 8),
                   cat({{0xC3, 0x03, 0x01}, kComCode, {0x00}})},
        FormatCase{"com_mixed_case",
                   {"-o", "p.cOm", "p.o"},
                   "p.cOm",
                   summary(0x100, 4, 0, 0, 8),
                   cat({{0xC3, 0x03, 0x01}, kComCode, {0x00}})},
        // Code at the base leaves no room for the jump, and none is written.
        FormatCase{"com_code_at_base", {"-c", "100", "p.o"}, "p.com", summary(0x100, 4, 0, 0, 4), kComCode},
        FormatCase{"com_code_two_above_base",
                   {"-c", "102", "p.o"},
                   "p.com",
                   summary(0x100, 4, 0, 0, 6),
                   cat({{0x00, 0x00}, kComCode})},
        FormatCase{"com_code_high",
                   {"-c", "180", "p.o"},
                   "p.com",
                   summary(0x100, 4, 0, 0, 0x84),
                   [] {
                     Bytes b(0x84, 0);
                     put(b, 0, {0xC3, 0x80, 0x01});
                     put(b, 0x80, kComCode);
                     return b;
                   }()},
        FormatCase{"com_given_base",
                   {"-b", "200", "p.o"},
                   "p.com",
                   summary(0x200, 4, 0, 0, 8),
                   cat({{0xC3, 0x03, 0x02}, kComCode, {0x00}})},
        // ovr without a root-symbol module: the root's extents are 0, so is the base.
        FormatCase{"ovr_without_root",
                   {"-o", "p.ovr", "p.o"},
                   "p.ovr",
                   summary(0, 4, 0, 0, 4),
                   cat({{0xF1, 0x00}, le(0), le(4), le(0), le(0), kComCode})},
        // Bare image: base 0, code at the base, no jump, no header.
        FormatCase{"image_without_dot", {"-o", "p", "p.o"}, "p", summary(0, 4, 0, 0, 4), kImageCode},
        FormatCase{"image_other_extension", {"-o", "p.bin", "p.o"}, "p.bin", summary(0, 4, 0, 0, 4), kImageCode},
        FormatCase{"image_longer_extension", {"-o", "p.comx", "p.o"}, "p.comx", summary(0, 4, 0, 0, 4), kImageCode},
        FormatCase{"image_ten_letter_extension",
                   {"-o", "p.comcomcomc", "p.o"},
                   "p.comcomcomc",
                   summary(0, 4, 0, 0, 4),
                   kImageCode},
        FormatCase{
            "image_given_base", {"-b", "300", "-o", "p.bin", "p.o"}, "p.bin", summary(0x300, 4, 0, 0, 4), kImageCode},
        FormatCase{"image_given_code",
                   {"-c", "10", "-o", "p.bin", "p.o"},
                   "p.bin",
                   summary(0, 4, 0, 0, 0x14),
                   cat({Bytes(0x10, 0), kImageCode})}),
    [](const ::testing::TestParamInfo<FormatCase>& p) { return std::string(p.param.name); });

// ---- Entry points ----

struct EntryCase {
  const char* name;
  std::vector<Bytes> entries;  // one module each, 2 bytes of code; an empty operand gives no entry item
  uint16_t jump_to;
};

class EntryPoints : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryPoints, JumpGoesToTheLastEntryGiven) {
  const EntryCase& c = GetParam();
  std::vector<Module> modules;
  Bytes code;
  for (size_t i = 0; i < c.entries.size(); ++i) {
    Module m("M" + std::to_string(i));
    uint8_t b = static_cast<uint8_t>(0x10 + i);
    m.bytes({b});
    if (!c.entries[i].empty()) m.entry(c.entries[i]);  // the entry item stores nothing
    m.bytes({b});
    modules.push_back(m);
    code.insert(code.end(), {b, b});
  }
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"e.o", object_file(modules)}}, {"e.o"}, "e.com");
  const uint16_t size = static_cast<uint16_t>(3 + code.size());
  EXPECT_EQ(r.run.output, kBanner + summary(0x100, static_cast<uint16_t>(code.size()), 0, 0, size + (size & 1)));
  EXPECT_EQ(r.run.status, 0);
  Bytes expected = cat({{0xC3}, le(c.jump_to), code});
  if (expected.size() & 1) expected.push_back(0);
  EXPECT_EQ(hex(r.image), hex(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryPoints,
                         ::testing::Values(EntryCase{"none", {Bytes{}}, 0x103},
                                           EntryCase{"none_in_two_modules", {Bytes{}, Bytes{}}, 0x103},
                                           EntryCase{"own_code", {op::code(1)}, 0x104},
                                           EntryCase{"zero_counts_as_none", {op::constant(0)}, 0x103},
                                           EntryCase{"later_module_replaces", {op::code(1), op::word(0x1234)}, 0x1234},
                                           EntryCase{"later_zero_is_none_again", {op::code(1), op::zero()}, 0x103},
                                           EntryCase{"second_module_code", {op::constant(0), op::code(0)}, 0x105}),
                         [](const ::testing::TestParamInfo<EntryCase>& p) { return std::string(p.param.name); });

// ---- Overlays ----

// A root-symbol module as a root link writes it: root extent 0x1000 of code,
// 0x300 of data and 0x45 of udata, an external .ovbgn and one root function.
Bytes root_symbols() {
  Module m("");
  m.magic(ROOT_MAGIC).symbols_first();
  m.external(".ovbgn");
  m.symbol_record(CODE, GLOBAL | ROOTSYM, 0x0200, 0, name8("rfunc"));
  m.code_size(0x1000).data_size(0x300).udata_size(0x45);
  return m.build();
}

// CALL rfunc; the call item; 6 bytes of udata and a sized external of 0x10
// that the end of pass 1 places.
Module overlay(const Bytes& entry) {
  Module m("OVL");
  m.global(".ovbgn", CODE, 0);
  const uint16_t rfunc = m.external("rfunc");
  m.external("big", 0x10);
  m.bytes({0xCD}).word(op::symbol(rfunc)).call();
  if (!entry.empty()) m.entry(entry);
  m.udata_size(6);
  return m;
}

struct OverlayCase {
  const char* name;
  std::vector<std::string> args;  // ahead of the inputs ovl.o root.rsm
  std::string output;
  Bytes entry;
  uint16_t base;
  uint16_t entry_address;
  uint16_t image;  // code and the data origin rounded to even: 6 from an odd base, 4 from an even one
};

class Overlays : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(Overlays, HeaderThenImageAboveTheRoot) {
  const OverlayCase& c = GetParam();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"ovl.o", "root.rsm"});
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"ovl.o", object_file({overlay(c.entry)})}, {"root.rsm", root_symbols()}},
                                    args, c.output);
  // Code at the base, 4 bytes; data (none) at the next even address; udata
  // 6 + 0x10.
  EXPECT_EQ(r.run.output, kBanner + summary(c.base, 4, 0, 0x16, c.image + 0x16));
  EXPECT_EQ(r.run.status, 0);
  Bytes expected = cat({{0xF1, 0x00},
                        le(c.base),
                        le(c.image),
                        le(6),  // udata of the modules, before the sized external was added
                        le(c.entry_address),
                        {0xCD},
                        le(0x0200),
                        {0xCD}});
  expected.resize(10 + c.image, 0);
  EXPECT_EQ(hex(r.image), hex(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, Overlays,
                         ::testing::Values(
                             // Base: the sum of the root's extents, 0x1000 + 0x300 + 0x45.
                             OverlayCase{"base_from_root", {}, "ovl.ovr", {}, 0x1345, 0x1345, 6},
                             OverlayCase{"entry_given", {}, "ovl.ovr", op::code(3), 0x1345, 0x1348, 6},
                             OverlayCase{"base_given", {"-b", "4000"}, "ovl.ovr", {}, 0x4000, 0x4000, 4},
                             OverlayCase{
                                 "named_in_capitals", {"-o", "X.OVR"}, "X.OVR", op::code(1), 0x1345, 0x1346, 6}),
                         [](const ::testing::TestParamInfo<OverlayCase>& p) { return std::string(p.param.name); });

TEST(Overlays, BytesBelowTheBaseGoIntoTheHeaderAndAreOverwritten) {
  // The ten addresses below the base map to the header: accepted, and the
  // header is written over them at the end. Further down lies the root.
  Module m = overlay({});
  const uint16_t low = m.local("low", ABS, 0x1345 - 10);
  m.data_at(low).bytes(Bytes(10, 0xEE));
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"ovl.o", object_file({m})}, {"root.rsm", root_symbols()}},
                                    {"ovl.o", "root.rsm"}, "ovl.ovr");
  EXPECT_EQ(r.run.output, kBanner + summary(0x1345, 4, 0, 0x16, 6 + 0x16));
  EXPECT_EQ(r.run.status, 0);
  EXPECT_EQ(hex(r.image),
            hex(cat({{0xF1, 0x00}, le(0x1345), le(6), le(6), le(0x1345), {0xCD}, le(0x0200), {0xCD, 0x00, 0x00}})));
}

TEST(Overlays, DataInitialisedInTheRootIsFatal) {
  Module m = overlay({});
  const uint16_t low = m.local("low", ABS, 0x1345 - 11);
  m.data_at(low).bytes({0xEE});
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"ovl.o", object_file({m})}, {"root.rsm", root_symbols()}},
                                    {"ovl.o", "root.rsm"}, "ovl.ovr");
  EXPECT_EQ(r.run.output,
            kBanner + summary(0x1345, 4, 0, 0x16, 6 + 0x16) + "file: ovl.o(OVL) Attempt to initialize data in root.\n");
  EXPECT_EQ(r.run.status, 10);
}

// ---- $MEMRY ----

struct MemryCase {
  const char* name;
  std::vector<std::string> args;  // m.o is the only input
  uint8_t type;                   // of $MEMRY
  uint16_t value;
  std::string output;
  std::string summary;
  Bytes image;
};

class Memry : public ::testing::TestWithParam<MemryCase> {};

// One byte of code (RET), two bytes of data (AA BB) and 0x10 bytes of udata.
TEST_P(Memry, WordReceivesTheTopOfUdata) {
  const MemryCase& c = GetParam();
  Module m("M");
  m.global("$MEMRY", c.type, c.value);
  m.bytes({0xC9}).to_data().bytes({0xAA, 0xBB});
  m.udata_size(0x10);
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"m.o", object_file({m})}}, c.args, c.output);
  EXPECT_EQ(r.run.output, kBanner + c.summary);
  EXPECT_EQ(r.run.status, 0);
  EXPECT_EQ(hex(r.image), hex(c.image));
}

// com: code 0x103, data 0x104..0x105, udata 0x106..0x115; udata_end 0x116.
// image: code 0, data 2..3, udata 4..0x13; udata_end 0x14.
INSTANTIATE_TEST_SUITE_P(Cases, Memry,
                         ::testing::Values(MemryCase{"data_word",
                                                     {"m.o"},
                                                     DATA,
                                                     0,
                                                     "m.com",
                                                     summary(0x100, 1, 2, 0x10, 0x16),
                                                     cat({{0xC3, 0x03, 0x01, 0xC9}, le(0x116)})},
                                           MemryCase{"plus_d",
                                                     {"+d", "200", "m.o"},
                                                     DATA,
                                                     0,
                                                     "m.com",
                                                     summary(0x100, 1, 2, 0x10, 0x16),
                                                     cat({{0xC3, 0x03, 0x01, 0xC9}, le(0x316)})},
                                           MemryCase{"plus_c_and_d_under_com",
                                                     {"+c", "10", "+d", "200", "m.o"},
                                                     DATA,
                                                     0,
                                                     "m.com",
                                                     summary(0x100, 1, 2, 0x10, 0x16),
                                                     cat({{0xC3, 0x03, 0x01, 0xC9}, le(0x326)})},
                                           MemryCase{"plus_c_alone_under_com",
                                                     {"+c", "10", "m.o"},
                                                     DATA,
                                                     0,
                                                     "m.com",
                                                     summary(0x100, 1, 2, 0x10, 0x16),
                                                     cat({{0xC3, 0x03, 0x01, 0xC9}, le(0x126)})},
                                           // Only the com format adds +c.
                                           MemryCase{"plus_c_ignored_in_image",
                                                     {"+c", "10", "+d", "200", "-o", "m.bin", "m.o"},
                                                     DATA,
                                                     0,
                                                     "m.bin",
                                                     summary(0, 1, 2, 0x10, 0x14),
                                                     cat({{0xC9, 0x00}, le(0x214)})},
                                           MemryCase{"code_word",
                                                     {"-o", "m.bin", "m.o"},
                                                     CODE,
                                                     0,
                                                     "m.bin",
                                                     summary(0, 1, 2, 0x10, 0x14),
                                                     cat({le(0x14), {0xAA, 0xBB}})},
                                           // Any other type is left alone.
                                           MemryCase{"absolute",
                                                     {"-o", "m.bin", "m.o"},
                                                     ABS,
                                                     2,
                                                     "m.bin",
                                                     summary(0, 1, 2, 0x10, 0x14),
                                                     {0xC9, 0x00, 0xAA, 0xBB}},
                                           MemryCase{"udata",
                                                     {"-o", "m.bin", "m.o"},
                                                     UDATA,
                                                     0,
                                                     "m.bin",
                                                     summary(0, 1, 2, 0x10, 0x14),
                                                     {0xC9, 0x00, 0xAA, 0xBB}}),
                         [](const ::testing::TestParamInfo<MemryCase>& p) { return std::string(p.param.name); });

TEST(Memry, CommonBlockIsLeftAlone) {
  // A common block lies in the data segment but keeps type 4.
  Module m("M");
  m.global("$MEMRY", COMMON, 2);
  m.bytes({0xC9});
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"m.o", object_file({m})}}, {"-o", "m.bin", "m.o"}, "m.bin");
  EXPECT_EQ(r.run.output, kBanner + summary(0, 1, 2, 0, 4));
  EXPECT_EQ(r.run.status, 0);
  EXPECT_EQ(hex(r.image), hex(Bytes{0xC9, 0x00, 0x00, 0x00}));
}

// ---- Verbose transcripts ----

struct VerboseCase {
  const char* name;
  std::vector<std::string> args;
  std::string output;
};

class VerboseFormats : public ::testing::TestWithParam<VerboseCase> {};

TEST_P(VerboseFormats, TranscriptNamesTheFormatAndTheBases) {
  const VerboseCase& c = GetParam();
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"p.o", object_file({program()})}}, c.args, "unused");
  EXPECT_EQ(r.run.output, c.output);
  EXPECT_EQ(r.run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerboseFormats,
    ::testing::Values(
        VerboseCase{"com",
                    {"-v", "p.o"},
                    kBanner + "pass1 module: p.o\npass2 (30)\nFormat 'com' (0),  Cpuid: 1\n" +
                        summary(0x100, 4, 0, 0, 8) +
                        "Cbase: ffffff00,  Dbase: ffffff00\npass2 reading: p.o\npass2 cleanup\n"},
        VerboseCase{"capitals_shown_lowered",
                    {"-v", "-o", "P.Com", "p.o"},
                    kBanner + "pass1 module: p.o\npass2 (30)\nFormat 'com' (0),  Cpuid: 1\n" +
                        summary(0x100, 4, 0, 0, 8) +
                        "Cbase: ffffff00,  Dbase: ffffff00\npass2 reading: p.o\npass2 cleanup\n"},
        VerboseCase{"image_without_dot",
                    {"-v", "-o", "p", "p.o"},
                    kBanner + "pass1 module: p.o\npass2 (30)\nFormat '' not matched in table. Image used.\n" +
                        summary(0, 4, 0, 0, 4) + "Cbase: 0,  Dbase: 0\npass2 reading: p.o\npass2 cleanup\n"},
        // At most nine characters of the extension are kept.
        VerboseCase{"long_extension",
                    {"-v", "-o", "p.ComComComComX", "p.o"},
                    kBanner + "pass1 module: p.o\npass2 (30)\nFormat 'comcomcom' not matched in table. Image used.\n" +
                        summary(0, 4, 0, 0, 4) + "Cbase: 0,  Dbase: 0\npass2 reading: p.o\npass2 cleanup\n"},
        VerboseCase{"image_at_base",
                    {"-v", "-b", "8000", "-o", "p.Bin", "p.o"},
                    kBanner + "pass1 module: p.o\npass2 (30)\nFormat 'bin' not matched in table. Image used.\n" +
                        summary(0x8000, 4, 0, 0, 4) +
                        "Cbase: ffff8000,  Dbase: ffff8000\npass2 reading: p.o\npass2 cleanup\n"}),
    [](const ::testing::TestParamInfo<VerboseCase>& p) { return std::string(p.param.name); });

TEST(VerboseFormats, OverlayTranscript) {
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"ovl.o", object_file({overlay({})})}, {"root.rsm", root_symbols()}},
                                    {"-v", "ovl.o", "root.rsm"}, "ovl.ovr");
  // The root-symbol module is opened in pass 2 too, though nothing is read from it.
  EXPECT_EQ(r.run.output, kBanner +
                              "pass1 module: ovl.o\npass1 module: root.rsm\npass2 (30)\n"
                              "Format 'ovr' (0),  Cpuid: 1\n" +
                              summary(0x1345, 4, 0, 0x16, 6 + 0x16) +
                              "Cbase: ffffecc5,  Dbase: ffffecc5\npass2 reading: ovl.o\npass2 reading: root.rsm\n"
                              "pass2 cleanup\n");
  EXPECT_EQ(r.run.status, 0);
  EXPECT_TRUE(r.has_image);
}

}  // namespace
