// Damaged input met only in pass 2, where the loader items and the value
// records are read for the first time: items and operands cut off by the end
// of the file, operand forms that do not exist, and files that changed
// between the passes. Each ends with the exact message, in the context of
// the file and module, and exit status 10.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "linker/driver.h"
#include "linker/link_context.h"
#include "linker/pass1/end_pass1.h"
#include "linker/pass1/pass1_reader.h"
#include "linker/pass2/image_writer.h"
#include "linker/pass2/output_formats.h"
#include "tests/linker/pass2_fixture.h"
#include "tools/objbuild/object_builder.h"

namespace {

using namespace objbuild;  // Module, symbol types, flags
using pass2test::Bytes;
using pass2test::CapturedOutput;
using pass2test::cat;
using pass2test::hex;
using pass2test::kBanner;
using pass2test::LinkResult;
using pass2test::status_of;
using pass2test::summary;

// Module CUT, records first, so that its loader items are the last bytes of
// the file: one literal byte, then `tail`, and no end item.
Bytes ends_after(const Bytes& tail) {
  Module m("CUT");
  m.symbols_first();
  m.local("x", ABS, 0x1234);
  m.value_record(ABS, 0x5678);
  m.bytes({0x01}).raw(tail);
  m.code_size(2);
  Bytes file = m.build();
  file.pop_back();  // the end item build() puts last
  return file;
}

LinkResult link_cut(const Bytes& tail, const std::vector<std::pair<std::string, Bytes>>& more = {}) {
  testsupport::Sandbox sb;
  std::vector<std::pair<std::string, Bytes>> files = {{"cut.o", ends_after(tail)}};
  std::vector<std::string> args = {"-o", "cut.bin", "cut.o"};
  for (const auto& f : more) {
    files.push_back(f);
    args.push_back(f.first);
  }
  return pass2test::link_in(sb, files, args, "cut.bin");
}

// ---- Items cut off inside themselves ----

struct CutCase {
  const char* name;
  Bytes tail;
};

class CutOffItems : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutOffItems, ObjectFileIsBad) {
  LinkResult r = link_cut(GetParam().tail);
  EXPECT_EQ(r.run.output, kBanner + summary(0, 2, 0, 0, 2) + "file: cut.o(CUT) Object file is bad!\n");
  EXPECT_EQ(r.run.status, 10);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CutOffItems,
    ::testing::Values(CutCase{"literal_without_bytes", {0x10}},
                      CutCase{"literal_two_of_four", {0x13, 0xAA, 0xBB}},
                      CutCase{"literal_fifteen_of_sixteen", cat({{0x1F}, Bytes(15, 0xAA)})},
                      CutCase{"gap_index", {0x80}},
                      CutCase{"data_at_symbol_index", {0x90}},
                      CutCase{"constant_index", {0x50}},
                      CutCase{"value_slot_index", {0x60}},
                      CutCase{"symbol_slot_index", {0x70}},
                      CutCase{"code_offset_index", {0xA0}},
                      CutCase{"data_offset_index", {0xB0}},
                      CutCase{"udata_offset_index", {0xC0}},
                      CutCase{"word_without_bytes", {0xF3}},
                      CutCase{"word_one_byte", {0xF3, 0x34}},
                      CutCase{"code_word", {0xF7, 0x00}},
                      CutCase{"data_word", {0xF8}},
                      CutCase{"udata_word", {0xFB, 0x00}},
                      CutCase{"symbol_plus_word", {0x21, 0xD0, 0x00, 0x12}},
                      CutCase{"symbol_plus_index", {0x21, 0xD0}},
                      CutCase{"expression_without_operands", {0x21}},
                      CutCase{"expression_second_operand", {0x21, 0x30}},
                      CutCase{"expression_nested", {0x21, 0x22, 0x31}},
                      CutCase{"unary_operand", {0x2B}},
                      CutCase{"byte_operand", {0xF1}},
                      CutCase{"byte_operand_index", {0xF1, 0xA0}},
                      CutCase{"branch_operand", {0xF2}},
                      CutCase{"entry_operand", {0xF6}},
                      CutCase{"relword_operand", {0xFA}},
                      // Whole items, then the end of the file where the end item belongs.
                      CutCase{"no_end_item_after_a_literal", {}},
                      CutCase{"no_end_item_after_a_second_literal", {0x10, 0x02}},
                      CutCase{"no_end_item_after_a_filler", {0xFF}},
                      CutCase{"no_end_item_after_a_gap", {0x80, 0x00}},
                      CutCase{"no_end_item_after_a_switch", {0xF5}}),
    [](const ::testing::TestParamInfo<CutCase>& p) { return std::string(p.param.name); });
// clang-format on

// ---- The end of the file before the end item ----

// However many whole items came before, a module the file cuts off before its
// end item is bad, and so is every file that follows it unread.
TEST(Pass2Invalid, EndOfFileBeforeTheEndItemIsBadBeforeTheNextFileIsRead) {
  Module next("NEXT");
  next.bytes({0x02});
  LinkResult r = link_cut({}, {{"next.o", object_file({next})}});
  EXPECT_EQ(r.run.output, kBanner + summary(0, 3, 0, 0, 4) + "file: cut.o(CUT) Object file is bad!\n");
  EXPECT_EQ(r.run.status, 10);
}

// ---- Operand forms 0xF0 to 0xFF that do not exist ----

struct BadFormCase {
  const char* name;
  Bytes items;
};

class BadOperandForms : public ::testing::TestWithParam<BadFormCase> {};

TEST_P(BadOperandForms, ObjectFileIsBad) {
  Module m("BAD");
  m.bytes({0x01}).raw(GetParam().items).end();
  m.code_size(2);
  testsupport::Sandbox sb;
  LinkResult r = pass2test::link_in(sb, {{"bad.o", object_file({m})}}, {"-o", "bad.bin", "bad.o"}, "bad.bin");
  EXPECT_EQ(r.run.output, kBanner + summary(0, 2, 0, 0, 2) + "file: bad.o(BAD) Object file is bad!\n");
  EXPECT_EQ(r.run.status, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadOperandForms,
    ::testing::Values(BadFormCase{"byte_f1", {0xF1, 0xF1, 0x30}}, BadFormCase{"byte_f2", {0xF1, 0xF2, 0x30}},
                      BadFormCase{"byte_f4", {0xF1, 0xF4}}, BadFormCase{"byte_f5", {0xF1, 0xF5}},
                      BadFormCase{"byte_f6", {0xF1, 0xF6, 0x30}}, BadFormCase{"byte_f9", {0xF1, 0xF9}},
                      BadFormCase{"byte_fa", {0xF1, 0xFA, 0x30}}, BadFormCase{"byte_fc", {0xF1, 0xFC}},
                      BadFormCase{"byte_fd", {0xF1, 0xFD}}, BadFormCase{"byte_ff", {0xF1, 0xFF}},
                      BadFormCase{"expression_first", {0x21, 0xF4, 0x30}},
                      BadFormCase{"expression_second", {0x21, 0x30, 0xFF}}, BadFormCase{"unary", {0x2C, 0xF9}},
                      BadFormCase{"branch", {0xF2, 0xF5}}, BadFormCase{"entry", {0xF6, 0xFC}},
                      BadFormCase{"relword", {0xFA, 0xFD}}),
    [](const ::testing::TestParamInfo<BadFormCase>& p) { return std::string(p.param.name); });

// ---- Value records, first read in pass 2 ----

TEST(Pass2Invalid, ValueRecordsCutOffByTheEndOfTheFile) {
  // Records behind the items; pass 1 only counts the value records.
  for (size_t cut : {size_t{1}, size_t{5}, size_t{6}, size_t{12}}) {
    SCOPED_TRACE(cut);
    Module m("VAL");
    m.global("v", CODE, 0);
    m.value_record(CODE, 1);
    m.value_record(DATA, 2);
    m.bytes({0xC9});
    Bytes file = m.build();
    file.resize(file.size() - cut);
    testsupport::Sandbox sb;
    LinkResult r = pass2test::link_in(sb, {{"v.o", file}}, {"-o", "v.bin", "v.o"}, "v.bin");
    EXPECT_EQ(r.run.output, kBanner + summary(0, 1, 0, 0, 2) + "file: v.o(VAL) Object file is bad!\n");
    EXPECT_EQ(r.run.status, 10);
  }
}

// ---- Files changed between the passes ----

// Runs pass 1 on x.o in-process, lets `change` rewrite the file, then runs
// pass 2, as the driver does. Returns the status and leaves the messages in out.
int link_changed_between_passes(const testsupport::Sandbox& sb, const Bytes& before, const Bytes& after,
                                CapturedOutput& out) {
  const std::string input = sb.path("x.o").string();
  sb.write("x.o", before);
  linker::LinkContext ctx;
  ctx.out = out.file();
  return status_of([&] {
    ctx.symbols.init_symbols();
    ctx.pass = 1;
    ctx.first_input = input;
    linker::pass1_file(ctx, input);
    ctx.current_file = nullptr;
    ctx.value_slots.assign(ctx.max_value_records, 0);
    ctx.symbol_slots.assign(ctx.max_symbol_records, 0);
    linker::allocate_buffers(ctx, 30);
    ctx.pass = 2;
    ctx.output_name = sb.path("x.bin").string();
    linker::select_format(ctx);
    linker::end_pass1(ctx);
    ctx.image_size = (static_cast<uint32_t>(ctx.code_size) + 1) & ~1u;  // code only, from 0
    sb.write("x.o", after);
    linker::pass2(ctx);
  });
}

Module small(const std::string& name, uint8_t b) {
  Module m(name);
  m.global(name == "FIRST" ? "f" : "s", CODE, 0);
  m.bytes({b, b});
  return m;
}

TEST(Pass2Invalid, ModuleThatCannotBeReadAgain) {
  const Bytes one = object_file({small("FIRST", 0x11)});
  const Bytes two = object_file({small("FIRST", 0x11), small("SECOND", 0x22)});
  Bytes root_magic = one;  // the same module, now marked as a root-symbol module
  root_magic[0] = 0xFE;
  root_magic[1] = 0xF0;
  Bytes foreign = one;
  foreign[0] = 0x34;
  foreign[1] = 0x12;

  struct Case {
    const char* name;
    Bytes before, after;
    std::string output;  // after "file: " and the input's path
  };
  const std::vector<Case> cases = {
      // The header was read, so its name is the context's module name.
      {"root magic", one, root_magic, "(FIRST) Cannot read module on pass2.\n"},
      {"foreign magic", one, foreign, "(FIRST) Cannot read module on pass2.\n"},
      // Nothing of a header could be read: the name was cleared when the file was opened.
      {"header cut short", one, Bytes(one.begin(), one.begin() + 23), " Cannot read module on pass2.\n"},
      {"file emptied", one, Bytes{}, " Cannot read module on pass2.\n"},
      // The second module is gone; the context still names the first.
      {"second module gone", two, one, "(FIRST) Cannot read module on pass2.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::Sandbox sb;
    CapturedOutput out;
    EXPECT_EQ(link_changed_between_passes(sb, c.before, c.after, out), 10);
    EXPECT_EQ(out.text(), "file: " + sb.path("x.o").string() + c.output);
  }
}

TEST(Pass2Invalid, SymbolRecordsCutOffWhenPassTwoReadsThem) {
  // Pass 1 read all the records; in pass 2 the file ends inside the second one.
  Module m("SYM");
  m.global("a", CODE, 0);
  m.global("b", CODE, 1);
  m.bytes({0xC9, 0xC9});
  const Bytes whole = object_file({m});
  const Bytes cut(whole.begin(), whole.end() - 3);
  testsupport::Sandbox sb;
  CapturedOutput out;
  EXPECT_EQ(link_changed_between_passes(sb, whole, cut, out), 10);
  EXPECT_EQ(out.text(), "file: " + sb.path("x.o").string() + "(SYM) Object file is bad!\n");
}

TEST(Pass2Invalid, UnchangedFileLinksInProcess) {
  // The harness itself: with no change between the passes the link is clean.
  const Bytes one = object_file({small("FIRST", 0x11), small("SECOND", 0x22)});
  testsupport::Sandbox sb;
  CapturedOutput out;
  EXPECT_EQ(link_changed_between_passes(sb, one, one, out), -1);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(hex(sb.read("x.bin")), hex({0x11, 0x11, 0x22, 0x22}));
}

}  // namespace
