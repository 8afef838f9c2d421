// Output names with directories: the extension is looked for only in the
// last path component, and a period that begins it starts none. The side
// files are never written over the image.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/linker_fixtures.h"

namespace {

using linkfix::kBanner;
using linkfix::ProgLayout;
using testsupport::Bytes;
using testsupport::RunResult;
using testsupport::Sandbox;
using testsupport::to_bytes;

const ProgLayout kBareImage{.base = 0, .code = 0, .data = 4, .udata = 6, .jump = false};

ProgLayout named(ProgLayout l, const std::string& output) {
  l.output = output;
  return l;
}

struct PathCase {
  const char* name = "";
  std::string input = {};               // where prog.o's module is written
  std::vector<std::string> words = {};  // the command line; the input is named as given here
  ProgLayout layout = {};
  std::string sym = {}, rsm = {};
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PathNames : public testing::TestWithParam<PathCase> {};

TEST_P(PathNames, TakeTheExtensionFromTheLastComponent) {
  const PathCase& c = GetParam();
  Sandbox sb;
  sb.write(c.input, linkfix::prog_module().build());
  RunResult r = sb.run_linker(c.words);
  EXPECT_EQ(r.output, kBanner + linkfix::prog_summary(c.layout));
  EXPECT_EQ(r.status, 0);
  std::map<std::string, Bytes> outputs{{c.layout.output, linkfix::prog_image(c.layout)}};
  if (!c.sym.empty()) outputs[c.sym] = to_bytes(linkfix::prog_listing(c.layout));
  if (!c.rsm.empty()) outputs[c.rsm] = linkfix::prog_rsm(c.layout);
  linkfix::expect_files(sb, {c.input}, outputs);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PathNames,
    testing::Values(
        PathCase{"relative_path", "prog", {"./prog"}, named({}, "prog.com")},
        PathCase{"period_in_the_directory",
                 "my.dir/prog",
                 {"-t", "my.dir/prog"},
                 named({}, "my.dir/prog.com"),
                 "my.dir/prog.sym"},
        PathCase{"period_in_the_directory_and_the_name",
                 "my.dir/prog.o",
                 {"-t", "-r", "my.dir/prog.o"},
                 named({}, "my.dir/prog.com"),
                 "my.dir/prog.sym",
                 "my.dir/prog.rsm"},
        PathCase{"given_output_in_such_a_directory",
                 "my.dir/prog.o",
                 {"-t", "-o", "my.dir/image", "my.dir/prog.o"},
                 named(kBareImage, "my.dir/image"),
                 "my.dir/image.sym"},
        PathCase{"hidden_name_in_a_directory", "lib/.x.o", {"-t", "lib/.x.o"}, named({}, "lib/.x.com"), "lib/.x.sym"},
        PathCase{"hidden_name_alone", ".x", {"-t", ".x"}, named({}, ".x.com"), ".x.sym"},
        PathCase{"given_hidden_output",
                 "out.d/prog.o",
                 {"-t", "-o", "out.d/.img", "out.d/prog.o"},
                 named(kBareImage, "out.d/.img"),
                 "out.d/.img.sym"}),
    [](const auto& info) { return std::string(info.param.name); });

const std::string kSymRefused = "Cannot create symbol table output ";
const std::string kRsmRefused = "Cannot create overlay symbol table output ";

struct SideCase {
  const char* name = "";
  std::vector<std::string> words = {};  // given before prog.o
  std::string message = {};
};

void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }

class SideOverImage : public testing::TestWithParam<SideCase> {};

// Both side files are checked before either is written: the link ends with
// the refused one's own message and leaves no file of its own.
TEST_P(SideOverImage, IsFatalBeforeEitherIsWritten) {
  const SideCase& c = GetParam();
  Sandbox sb;
  sb.write("prog.o", linkfix::prog_module().build());
  std::vector<std::string> args = c.words;
  args.push_back("prog.o");
  RunResult r = sb.run_linker(args);
  EXPECT_EQ(r.output, kBanner + linkfix::prog_summary(kBareImage) + c.message + "\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"prog.o"});
}

INSTANTIATE_TEST_SUITE_P(
    Names, SideOverImage,
    testing::Values(SideCase{"listing_named_as_the_image", {"-t", "-o", "x.sym"}, kSymRefused + "x.sym"},
                    SideCase{"root_symbols_named_as_the_image", {"-r", "-o", "y.rsm"}, kRsmRefused + "y.rsm"},
                    SideCase{"listing_first_of_both", {"-t", "-r", "-o", "x.sym"}, kSymRefused + "x.sym"},
                    SideCase{"root_symbols_refused_before_the_listing_is_written",
                             {"-t", "-r", "-o", "y.rsm"},
                             kRsmRefused + "y.rsm"},
                    SideCase{"in_a_directory", {"-t", "-o", "d/x.sym"}, kSymRefused + "d/x.sym"}),
    [](const auto& info) { return std::string(info.param.name); });

// The image's name may be spelt otherwise and still name the side file: a
// link to it is refused like its own name.
TEST(SideOverImage, SameFileByAnotherNameIsRefused) {
  Sandbox sb;
  sb.write("prog.o", linkfix::prog_module().build());
  sb.write("img.sym", "old listing\r\n");
  std::error_code ec;
  std::filesystem::create_hard_link(sb.path("img.sym"), sb.path("img"), ec);
  if (ec) GTEST_SKIP() << "no hard links here";
  RunResult r = sb.run_linker({"-t", "-o", "img", "prog.o"});
  EXPECT_EQ(r.output, kBanner + linkfix::prog_summary(kBareImage) + kSymRefused + "img.sym\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"img", "img.sym", "prog.o"}));
  EXPECT_EQ(sb.read("img.sym"), to_bytes("old listing\r\n"));
}

}  // namespace
