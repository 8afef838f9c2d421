// Diagnostics: the file and module context in front of warnings, errors and
// fatal errors, where there is none, how errors count and what the count
// does to pass 2 and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "linker/diagnostics.h"
#include "linker/driver.h"
#include "linker/link_context.h"
#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"

namespace {

using linkfix::kBanner;
using linkfix::kProg;
using objbuild::Module;
using testsupport::Bytes;
using testsupport::RunResult;
using testsupport::Sandbox;
namespace op = objbuild::op;

Bytes prog_object() { return objbuild::object_file({linkfix::prog_module()}); }

// A module defining the absolute symbol `dup`; a second definition of it is
// a warning and nothing more.
Module defines_dup(const std::string& module_name) {
  Module m(module_name);
  m.global("dup", objbuild::ABS, 5);
  return m;
}

// --- the context ---------------------------------------------------------------

struct ContextCase {
  const char* name = "";
  std::string module = {};   // name of the module of b.o that defines dup again
  std::string context = {};  // what the warning is expected to begin with
};

void PrintTo(const ContextCase& c, std::ostream* os) { *os << c.name; }

class ModuleContext : public testing::TestWithParam<ContextCase> {};

TEST_P(ModuleContext, NamesTheFileAndTheModuleBeingRead) {
  Sandbox sb;
  sb.write("a.o", objbuild::object_file({defines_dup("FIRST")}));
  // The second module of b.o defines dup again.
  sb.write("b.o", objbuild::object_file({linkfix::code_module("ONE", "one", 2), defines_dup(GetParam().module)}));
  RunResult r = sb.run_linker({"a.o", "b.o"});
  EXPECT_EQ(r.output,
            kBanner + GetParam().context + "dup multiply defined\n" + linkfix::summary_line(0x100, 2, 0, 0, 6));
  EXPECT_EQ(r.status, 0);
  linkfix::expect_files(sb, {"a.o", "b.o"}, {{"a.com", {0xC3, 0x03, 0x01, 0x00, 0x01, 0x00}}});
}

INSTANTIATE_TEST_SUITE_P(ModuleNames, ModuleContext,
                         testing::Values(ContextCase{"short_name", "second", "file: b.o(second) "},
                                         ContextCase{"one_letter", "X", "file: b.o(X) "},
                                         // Eight characters fill the name field: no terminator follows.
                                         ContextCase{"eight_characters", "ABCDEFGH", "file: b.o(ABCDEFGH) "},
                                         ContextCase{"cut_to_eight_characters", "LONGNAME12", "file: b.o(LONGNAME) "},
                                         ContextCase{"empty_name", "", "file: b.o "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileContext, FailureToOpenNamesOnlyTheFile) {
  Sandbox sb;
  sb.write(kProg, prog_object());
  RunResult r = sb.run_linker({kProg, "x.o"});
  // prog.o's module name PROG was cleared when x.o was opened.
  EXPECT_EQ(r.output, kBanner + "file: x.o Can't open.\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), std::vector<std::string>{kProg});
}

// The first 24 bytes of a foreign file are no module name: the context names
// the file alone.
TEST(FileContext, ForeignFileIsNamedAlone) {
  Sandbox sb;
  sb.write(kProg, prog_object());
  sb.write("notes.txt", "Not an object module, but long enough for a header.");
  RunResult r = sb.run_linker({kProg, "notes.txt"});
  EXPECT_EQ(r.output, kBanner + "file: notes.txt Not an object file!\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"notes.txt", kProg}));
}

TEST(NoContext, ForOptionsReadAfterAFile) {
  Sandbox sb;
  sb.write(kProg, prog_object());
  RunResult r = sb.run_linker({kProg, "-q", "+q", "-s", "1", "-s", "2"});
  linkfix::ProgLayout l{.stktop = 2};
  EXPECT_EQ(r.output,
            kBanner + "unknown - option 'q'\nunknown + option 'q'\nMultiple -S options.\n" + linkfix::prog_summary(l));
  EXPECT_EQ(r.status, 0);
  linkfix::expect_files(sb, {kProg}, {{"prog.com", linkfix::prog_image(l)}});
}

TEST(NoContext, ForOptionFileFailuresAfterAFile) {
  Sandbox sb;
  sb.write(kProg, prog_object());
  RunResult r = sb.run_linker({kProg, "-f", "missing"});
  EXPECT_EQ(r.output, kBanner + "Cannot open -f file: missing\n");
  EXPECT_EQ(r.status, 10);
}

TEST(NoContext, ForTheEndOfPass1AndTheLayout) {
  Sandbox sb;
  Module m = linkfix::code_module("LONGNAME", "main", 4);
  m.external("missing");
  sb.write("main.o", objbuild::object_file({m}));
  RunResult r = sb.run_linker({"-c", "100", "-d", "102", "main.o"});
  EXPECT_EQ(r.output, kBanner + "Undefined symbol: missing\nCode and data regions overlap\n" +
                          linkfix::summary_line(0x100, 4, 0, 0, 2));
  EXPECT_EQ(r.status, 2);
}

// A relative branch from 0x103 to 0x303 is out of range; the error is counted
// in pass 2, which goes on and writes the image.
TEST(Pass2Context, ErrorNamesTheFileAndModuleAndTheImageIsStillWritten) {
  Sandbox sb;
  Module m("FARAWAY1");
  m.global("far", objbuild::CODE, 0);
  m.branch(op::code(0x200));
  sb.write("far.o", objbuild::object_file({m}));
  RunResult r = sb.run_linker({"-t", "far.o"});
  EXPECT_EQ(r.output,
            kBanner + linkfix::summary_line(0x100, 1, 0, 0, 4) + "file: far.o(FARAWAY1) Branch out of range @pc=103\n");
  EXPECT_EQ(r.status, 1);
  linkfix::expect_files(sb, {"far.o"},
                        {{"far.com", {0xC3, 0x03, 0x01, 0xFF}},
                         {"far.sym", testsupport::to_bytes(linkfix::listing({{0x103, "_Corg_"},
                                                                             {0x103, "far"},
                                                                             {0x104, "_Cend_"},
                                                                             {0x104, "_Dorg_"},
                                                                             {0x104, "_Dend_"},
                                                                             {0x104, "_Uorg_"},
                                                                             {0x104, "_Uend_"}}))}});
}

// --- the operations themselves, in-process --------------------------------------------

// A link context whose messages go to a temporary file.
class Messages : public testing::Test {
 protected:
  Messages() : file_(std::tmpfile()) { ctx_.out = file_; }
  ~Messages() override { std::fclose(file_); }

  std::string printed() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text.push_back(static_cast<char>(c));
    std::rewind(file_);
    return text;
  }
  void read_module(const std::string& file, const char* module) {
    file_name_ = file;
    ctx_.current_file = &file_name_;
    std::copy(module, module + std::char_traits<char>::length(module), ctx_.module_header.name.begin());
  }

  std::FILE* file_;
  std::string file_name_;
  linker::LinkContext ctx_;
};

TEST_F(Messages, WarningAndErrorPrintTheSameLineButOnlyErrorCounts) {
  read_module("b.o", "second");
  linker::warning(ctx_, "%s %d", "text", 7);
  EXPECT_EQ(ctx_.error_count, 0u);
  linker::error(ctx_, "%s %d", "text", 7);
  EXPECT_EQ(ctx_.error_count, 1u);
  EXPECT_EQ(printed(), "file: b.o(second) text 7\nfile: b.o(second) text 7\n");
}

TEST_F(Messages, NoContextWithoutACurrentFileWhateverTheModuleName) {
  read_module("b.o", "second");
  ctx_.current_file = nullptr;
  linker::warning(ctx_, "w");
  linker::error(ctx_, "e");
  EXPECT_EQ(printed(), "w\ne\n");
}

TEST_F(Messages, VerbosePrintsOnlyWhenSwitchedOnAndNeverAContext) {
  read_module("b.o", "second");
  linker::verbose(ctx_, "hidden %d", 1);
  ctx_.verbose_on = true;
  linker::verbose(ctx_, "shown %d", 2);
  EXPECT_EQ(printed(), "shown 2\n");
  EXPECT_EQ(ctx_.error_count, 0u);
}

TEST_F(Messages, FatalPrintsWithContextAndEndsWithStatus10WhateverTheCount) {
  read_module("x.o", "");
  ctx_.error_count = 3;
  try {
    linker::fatal(ctx_, "Can't open.");
    ADD_FAILURE() << "fatal returned";
  } catch (const linker::LinkAbort& abort) {
    EXPECT_EQ(abort.status, 10);
  }
  EXPECT_EQ(printed(), "file: x.o Can't open.\n");
}

TEST_F(Messages, ContextIsBuiltFromTheFileAndAtMostEightNameBytes) {
  read_module("dir/lib.lib", "ABCDEFGH");
  linker::show_context(ctx_);
  EXPECT_EQ(printed(), "file: dir/lib.lib(ABCDEFGH) ");
}

// --- the count of errors ------------------------------------------------------------------

// N undefined names, N errors: the count must never wrap to look like a clean
// link, and the exit status is the count up to 255.
class ErrorCount : public testing::TestWithParam<uint32_t> {};

TEST_P(ErrorCount, StopsPass2AndIsTheExitStatusUpTo255) {
  const uint32_t count = GetParam();
  Sandbox sb;
  sb.write("refs.o", objbuild::object_file(linkfix::undefined_references(count)));
  RunResult r = sb.run_linker({"refs.o"});
  std::string expected = kBanner;
  for (uint32_t n = 0; n < count; ++n) expected += "Undefined symbol: " + linkfix::undefined_name(n) + "\n";
  expected += linkfix::summary_line(0x100, 0, 0, 0, 4);
  EXPECT_EQ(r.output, expected);
  EXPECT_EQ(r.status, static_cast<int>(count < 255 ? count : 255));
  EXPECT_EQ(sb.files(), std::vector<std::string>{"refs.o"});
}

// In-process, where the count itself can be seen: it goes on past 65535.
TEST(ErrorCountInProcess, KeepsCountingPast16Bits) {
  Sandbox sb;
  sb.write("refs.o", objbuild::object_file(linkfix::undefined_references(65537)));
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  linker::LinkContext ctx;
  ctx.out = out;
  EXPECT_EQ(linker::run_link(ctx, {sb.path("refs.o").string()}), 255);
  EXPECT_EQ(ctx.error_count, 65537u);
  std::fclose(out);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"refs.o"});
}

INSTANTIATE_TEST_SUITE_P(Counts, ErrorCount, testing::Values(1u, 3u, 255u, 256u, 257u, 65535u, 65536u, 65537u),
                         [](const auto& info) { return std::to_string(info.param) + "_errors"; });

}  // namespace
