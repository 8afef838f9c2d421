// The link driver, end to end: no input, the output name and the side-file
// names, the summary line, the layout checks, the verbose trace of the
// passes, and what a link that counted errors still writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"

namespace {

using linkfix::kBanner;
using linkfix::kProg;
using linkfix::ProgLayout;
using objbuild::Module;
using testsupport::Bytes;
using testsupport::RunResult;
using testsupport::Sandbox;
using testsupport::to_bytes;

// The one-module object file that the naming, layout and verbose tests link. It brings 4 bytes of
// code, 2 of data and 6 of udata, and the addresses expected below follow from those sizes.
Bytes prog_object() { return objbuild::object_file({linkfix::prog_module()}); }

// Bytes n, n + 1, ... as code_module() fills its segments.
Bytes counting(uint8_t first, size_t count) {
  Bytes b(count);
  // The cast wraps after 0xFF, so a long segment repeats the pattern: with first 0 and count 0x2FD
  // the byte at index 0x100 is 0 again and the last one is 0xFC.
  for (size_t i = 0; i < count; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// --- no input ----------------------------------------------------------------

struct NoInputCase {
  const char* name = "";
  std::vector<std::string> words = {};
  std::string messages = {};  // everything after the banner
};

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the same namespace as
// the struct. Without it a failing case would be shown as a dump of the struct's raw bytes instead
// of its name.
void PrintTo(const NoInputCase& c, std::ostream* os) { *os << c.name; }

class NoInput : public testing::TestWithParam<NoInputCase> {};

// Neither an option nor a library counts as input, so each case ends with status 10. The closing
// check on the sandbox matters because one case asks for an image, a listing and a root-symbol
// file with -o, -t and -r and must still get none of them.
TEST_P(NoInput, EndsTheLinkBeforeAnythingIsWritten) {
  Sandbox sb;
  // -lc is looked up as c.lib in the sandbox. No m.lib is written, so -lm fails to open.
  sb.write("c.lib", objbuild::Library().add(linkfix::code_module("PUTC", "putc", 3)).build());
  // An option file without a byte in it for the -f case: it adds no words, and so no input.
  sb.write("empty", "");
  RunResult r = sb.run_linker(GetParam().words);
  EXPECT_EQ(r.output, kBanner + GetParam().messages);
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"c.lib", "empty"}));
}

// The last three cases fix an order: libraries are read before the check for input. With -v the
// line for c.lib is printed ahead of "No input given!". With -lm the failure to open m.lib ends
// the link first, so the message about input never appears.
INSTANTIATE_TEST_SUITE_P(
    Words, NoInput,
    testing::Values(NoInputCase{"no_words", {}, "No input given!\n"},
                    NoInputCase{
                        "only_options", {"-t", "-r", "-b", "200", "-o", "x.com", "+c", "1"}, "No input given!\n"},
                    NoInputCase{"only_verbose", {"-v"}, "No input given!\n"},
                    NoInputCase{"only_warnings",
                                {"-q", "-b", "1", "-b", "2"},
                                "unknown - option 'q'\nMultiple -B options.\nNo input given!\n"},
                    NoInputCase{"empty_option_file", {"-f", "empty", "-t"}, "No input given!\n"},
                    NoInputCase{"only_a_library", {"-lc"}, "No input given!\n"},
                    NoInputCase{"library_is_read_first", {"-v", "-lc"}, "pass1 library: c.lib\nNo input given!\n"},
                    NoInputCase{"missing_library_is_read_first", {"-lc", "-lm"}, "file: m.lib Can't open.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the output name -----------------------------------------------------------

// Where prog.o lands in a bare image: no base, no jump.
const ProgLayout kBareImage{.base = 0, .code = 0, .data = 4, .udata = 6, .jump = false};

struct NameCase {
  const char* name = "";
  std::string input = {};               // where prog.o's module is written
  std::vector<std::string> words = {};  // given before the input
  // Settles the expected bytes as well as the name: a default layout has the base 0x100 and a
  // three-byte jump in front of the code, while kBareImage has neither.
  ProgLayout layout = {};               // its .output is the expected image name
  std::string sym = {}, rsm = {};       // the side files expected, if any
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// The layout is taken by value, so named(kBareImage, "out") changes a copy and the shared constant
// keeps its own output name.
ProgLayout named(ProgLayout l, const std::string& output) {
  l.output = output;
  return l;
}

class OutputName : public testing::TestWithParam<NameCase> {};

TEST_P(OutputName, IsMadeFromTheFirstInputOrGiven) {
  const NameCase& c = GetParam();
  Sandbox sb;
  sb.write(c.input, prog_object());
  std::vector<std::string> args = c.words;
  // The input goes last, so every option of the case, -o included, has been read before the file
  // is opened.
  args.push_back(c.input);
  RunResult r = sb.run_linker(args);
  EXPECT_EQ(r.output, kBanner + linkfix::prog_summary(c.layout));
  EXPECT_EQ(r.status, 0);
  std::map<std::string, Bytes> outputs{{c.layout.output, linkfix::prog_image(c.layout)}};
  // An empty sym or rsm means that the case expects no such file, so it stays out of the expected
  // set.
  if (!c.sym.empty()) outputs[c.sym] = to_bytes(linkfix::prog_listing(c.layout));
  if (!c.rsm.empty()) outputs[c.rsm] = linkfix::prog_rsm(c.layout);
  linkfix::expect_files(sb, {c.input}, outputs);
}

// The extension is cut at the last dot, but only a dot after the last '/' counts: "lib.d/prog"
// gives "lib.d/prog.com". A backslash is an ordinary character, so "lib.d\prog" is cut at its dot
// and gives "lib.com". The extension given with -o also picks the format, whatever its case:
// "PROG.COM" still gets the base 0x100 and the jump, while "out", "a.b.c" and "prog." become bare
// images.
INSTANTIATE_TEST_SUITE_P(
    Names, OutputName,
    testing::Values(
        NameCase{"extension_replaced", "prog.o", {"-t", "-r"}, {}, "prog.sym", "prog.rsm"},
        NameCase{"extension_appended", "prog", {"-t"}, {}, "prog.sym"},
        NameCase{"upper_case_input", "PROG.O", {}, named({}, "PROG.com")},
        NameCase{"cut_at_the_last_dot", "a.b.c", {"-t"}, named({}, "a.b.com"), "a.b.sym"},
        NameCase{"dot_in_a_backslash_directory", "lib.d\\prog", {}, named({}, "lib.com")},
        NameCase{"dot_in_a_directory", "lib.d/prog", {"-t"}, named({}, "lib.d/prog.com"), "lib.d/prog.sym"},
        NameCase{"input_in_a_directory", "sub/prog.o", {"-t"}, named({}, "sub/prog.com"), "sub/prog.sym"},
        NameCase{
            "given_without_a_dot", "prog.o", {"-o", "out", "-t", "-r"}, named(kBareImage, "out"), "out.sym", "out.rsm"},
        NameCase{"given_with_two_dots",
                 "prog.o",
                 {"-t", "-r", "-o", "a.b.c"},
                 named(kBareImage, "a.b.c"),
                 "a.b.sym",
                 "a.b.rsm"},
        NameCase{"given_in_capitals", "prog.o", {"-t", "-o", "PROG.COM"}, named({}, "PROG.COM"), "PROG.sym"},
        NameCase{"given_ending_in_a_dot", "prog.o", {"-t", "-o", "prog."}, named(kBareImage, "prog."), "prog.sym"}),
    [](const auto& info) { return std::string(info.param.name); });

// A root-symbol module among the inputs makes the default extension ".ovr".
// The root program took 0x200 bytes of code, 0x10 of data and 0x20 of udata,
// so the overlay is built for 0x230.
Bytes root_symbols() {
  Module m("");
  // What sets a root-symbol file apart from an ordinary object: its own magic number, the symbols
  // first and padding to 256 bytes. The expected main.rsm in ErrorsInPass1 is built with the same
  // steps.
  m.magic(objbuild::ROOT_MAGIC).symbols_first().pad_to(256);
  // The code size counts from address zero, not from the root's origin, as main.rsm below shows
  // with 0x108 for four bytes of code at 0x103. The three sizes therefore add up directly to the
  // first address after the root.
  m.code_size(0x200).data_size(0x10).udata_size(0x20);
  // The root only refers to .ovbgn. The overlay module defines it, at its first code byte, and
  // that address, 0x230, is the entry in the overlay's header.
  m.external(".ovbgn");
  return m.build();
}

struct OverlayCase {
  const char* name = "";
  // The order matters: the first name gives the output its stem, even when it is the root-symbol
  // file.
  std::vector<std::string> inputs = {};
  std::string output = {};
};

void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }

class OverlayName : public testing::TestWithParam<OverlayCase> {};

TEST_P(OverlayName, TakesTheOverlayExtension) {
  Sandbox sb;
  sb.write("root.rsm", root_symbols());
  sb.write("ovl.o", objbuild::object_file({linkfix::code_module("OVL", ".ovbgn", 4)}));
  // The same module under a name without an extension. All three files exist in every case, so the
  // list of inputs passed to expect_files can stay the same.
  sb.write("ovl", objbuild::object_file({linkfix::code_module("OVL", ".ovbgn", 4)}));
  RunResult r = sb.run_linker(GetParam().inputs);
  // An overlay has no start-up jump: its code begins right at the base 0x230, and the total is
  // just the four code bytes.
  EXPECT_EQ(r.output, kBanner + linkfix::summary_line(0x230, 4, 0, 0, 4));
  EXPECT_EQ(r.status, 0);
  // Header: magic, base, image size, udata size, entry; then the code.
  linkfix::expect_files(
      sb, {"root.rsm", "ovl.o", "ovl"},
      {{GetParam().output, {0xF1, 0x00, 0x30, 0x02, 0x04, 0x00, 0x00, 0x00, 0x30, 0x02, 0x00, 0x01, 0x02, 0x03}}});
}

INSTANTIATE_TEST_SUITE_P(Names, OverlayName,
                         testing::Values(OverlayCase{"root_symbols_after", {"ovl.o", "root.rsm"}, "ovl.ovr"},
                                         OverlayCase{"no_extension", {"ovl", "root.rsm"}, "ovl.ovr"},
                                         OverlayCase{"root_symbols_first", {"root.rsm", "ovl.o"}, "root.ovr"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the summary line and the image size -------------------------------------------

struct SummaryCase {
  const char* name = "";
  std::vector<std::string> words = {};  // given before main.o
  Module module{"MAIN"};
  // A literal line, not one made by summary_line(), so the spacing, the four-digit sizes and the
  // six-digit total are checked as text.
  std::string summary = {};
  std::string output = {};
  Bytes image = {};
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class Summary : public testing::TestWithParam<SummaryCase> {};

// The total is the image length, rounded up to an even number, plus the udata, which takes no room
// in the file. The image is compared byte by byte, so gaps and padding have to be zeros.
TEST_P(Summary, ShowsTheSegmentsAndTheTotal) {
  const SummaryCase& c = GetParam();
  Sandbox sb;
  sb.write("main.o", objbuild::object_file({c.module}));
  std::vector<std::string> args = c.words;
  args.push_back("main.o");
  RunResult r = sb.run_linker(args);
  EXPECT_EQ(r.output, kBanner + c.summary);
  EXPECT_EQ(r.status, 0);
  linkfix::expect_files(sb, {"main.o"}, {{c.output, c.image}});
}

// Code declared but never stored: the image holds zeros where it lies.
Module declared_code(uint16_t code_bytes, uint16_t udata_bytes) {
  Module m("MAIN");
  m.global("main", objbuild::CODE, 0);
  // The sizes are 16 bits wide, so 0xFFFF is the most a module can declare here; going past that
  // is left to the linker's own rounding.
  m.code_size(code_bytes).udata_size(udata_bytes);
  return m;
}

// With neither code nor data the com image still holds its three-byte jump to 0x103, and one zero
// byte brings the length to 4. In the case with code above the data, the 0x10 bytes below the code
// are zeros too.
INSTANTIATE_TEST_SUITE_P(Layouts, Summary,
                         testing::Values(
                             // Code 0x103 to 0x3FF, data 0x400 to 0x410: 0x311 bytes from the base,
                             // rounded to 0x312, plus 0x40 of udata.
                             SummaryCase{"data_above_the_code",
                                         {"-d", "400"},
                                         linkfix::code_module("MAIN", "main", 0x2FD, 0x11, 0x40),
                                         "Base: 0100   Code: 02fd  Data: 0011  Udata: 0040  Total: 000352\n",
                                         "main.com",
                                         linkfix::image_at(0x100, 0x312,
                                                           {{0x100, {0xC3, 0x03, 0x01}},
                                                            {0x103, counting(0, 0x2FD)},
                                                            {0x400, counting(0x80, 0x11)}})},
                             // Code above the data decides the length: 0x15, rounded to 0x16.
                             SummaryCase{"code_above_the_data",
                                         {"-o", "main.img", "-c", "10", "-d", "0"},
                                         linkfix::code_module("MAIN", "main", 5),
                                         "Base: 0000   Code: 0005  Data: 0000  Udata: 0000  Total: 000016\n",
                                         "main.img",
                                         linkfix::image_at(0, 0x16, {{0x10, counting(0, 5)}})},
                             SummaryCase{"no_code_no_data",
                                         {},
                                         Module("MAIN"),
                                         "Base: 0100   Code: 0000  Data: 0000  Udata: 0000  Total: 000004\n",
                                         "main.com",
                                         {0xC3, 0x03, 0x01, 0x00}},
                             // A length of 0xFFFF rounds up to 0x10000, past 16 bits; so does the total.
                             SummaryCase{"length_of_65535",
                                         {"-o", "main.img"},
                                         declared_code(0xFFFF, 0),
                                         "Base: 0000   Code: ffff  Data: 0000  Udata: 0000  Total: 010000\n",
                                         "main.img",
                                         Bytes(0x10000, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- layout checks -------------------------------------------------------------------

struct LayoutCase {
  const char* name = "";
  std::vector<std::string> words = {};  // given before -t -r prog.o
  // Udata starts after the data, on an even address: two bytes of data at 0x103 end at 0x105, so
  // the udata is expected at 0x106.
  ProgLayout layout = {};
  bool overlap = false;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class CodeAndData : public testing::TestWithParam<LayoutCase> {};

// The regions may touch but not share a byte. Code at 0x100 fills 0x100 to 0x103, so data at 0x103
// overlaps and data at 0x104 does not. When the code does not start at the base, the jump's three
// bytes count as well: with the base 0x100, data at 0x102 is an error and data at 0x103 is not.
TEST_P(CodeAndData, OverlapIsAnErrorThatStillWritesTheSideFiles) {
  const LayoutCase& c = GetParam();
  Sandbox sb;
  sb.write(kProg, prog_object());
  std::vector<std::string> args = c.words;
  args.insert(args.end(), {"-t", "-r", kProg});
  RunResult r = sb.run_linker(args);
  // The message comes before the summary, and the link goes on after it, unlike the fatal check in
  // BelowTheBase.
  const std::string error = c.overlap ? "Code and data regions overlap\n" : "";
  EXPECT_EQ(r.output, kBanner + error + linkfix::prog_summary(c.layout));
  // One counted error gives status 1; a fatal error would give 10.
  EXPECT_EQ(r.status, c.overlap ? 1 : 0);
  std::map<std::string, Bytes> outputs{{"prog.sym", to_bytes(linkfix::prog_listing(c.layout))},
                                       {"prog.rsm", linkfix::prog_rsm(c.layout)}};
  // Only the image depends on the outcome. The listing and the root symbols are written from the
  // layout even when the regions overlap.
  if (!c.overlap) outputs["prog.com"] = linkfix::prog_image(c.layout);
  linkfix::expect_files(sb, {kProg}, outputs);
}

// prog.o has 4 bytes of code and 2 of data.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CodeAndData,
    testing::Values(
        LayoutCase{
            "code_runs_into_data", {"-c", "100", "-d", "103"}, {.code = 0x100, .data = 0x103, .udata = 0x106}, true},
        LayoutCase{"code_ends_where_data_begins",
                   {"-c", "100", "-d", "104"},
                   {.code = 0x100, .data = 0x104, .udata = 0x106, .jump = false}},
        LayoutCase{
            "data_runs_into_code", {"-d", "100", "-c", "101"}, {.code = 0x101, .data = 0x100, .udata = 0x102}, true},
        LayoutCase{"data_ends_where_code_begins",
                   {"-d", "100", "-c", "102"},
                   {.code = 0x102, .data = 0x100, .udata = 0x102, .jump = false}},
        LayoutCase{"same_origin", {"-c", "200", "-d", "200"}, {.code = 0x200, .data = 0x200, .udata = 0x202}, true},
        LayoutCase{"code_at_the_base",
                   {"-b", "200", "-c", "200"},
                   {.base = 0x200, .code = 0x200, .data = 0x204, .udata = 0x206, .jump = false}},
        // com: the start-up jump would be written over data under its three bytes.
        LayoutCase{
            "data_under_the_jump", {"-d", "100", "-c", "200"}, {.code = 0x200, .data = 0x100, .udata = 0x102}, true},
        LayoutCase{"data_under_the_jumps_last_byte",
                   {"-d", "102", "-c", "200"},
                   {.code = 0x200, .data = 0x102, .udata = 0x104},
                   true},
        LayoutCase{
            "data_just_above_the_jump", {"-d", "103", "-c", "200"}, {.code = 0x200, .data = 0x103, .udata = 0x106}},
        // The start-up jump would be written over the data at the base.
        LayoutCase{"data_at_the_base",
                   {"-b", "200", "-d", "200", "-c", "210"},
                   {.base = 0x200, .code = 0x210, .data = 0x200, .udata = 0x202},
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

class BelowTheBase : public testing::TestWithParam<std::vector<std::string>> {};

// The side files are asked for but must not appear: the link stops before the summary, and they
// are written after it.
TEST_P(BelowTheBase, IsFatalBeforeTheSummary) {
  Sandbox sb;
  sb.write(kProg, prog_object());
  std::vector<std::string> args = GetParam();
  args.insert(args.end(), {"-t", "-r", kProg});
  RunResult r = sb.run_linker(args);
  EXPECT_EQ(r.output, kBanner + "-C or -D value less than base address\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), std::vector<std::string>{kProg});
}

// The values are hexadecimal. The first two cases fall below the default base of a com file,
// 0x100; the others fall below a base given with -b, and "1ff" misses 0x200 by one.
INSTANTIATE_TEST_SUITE_P(Origins, BelowTheBase,
                         testing::Values(std::vector<std::string>{"-c", "50"}, std::vector<std::string>{"-d", "ff"},
                                         std::vector<std::string>{"-b", "200", "-c", "1ff"},
                                         std::vector<std::string>{"-b", "200", "-d", "100"}),
                         [](const auto& info) {
                           // The words, options spelt out: b_200_c_1ff.
                           std::string name;
                           for (const std::string& w : info.param) {
                             if (!name.empty()) name += '_';
                             // A GoogleTest parameter name may hold only letters, digits and
                             // underscores, so the dash is dropped and the words are joined with
                             // '_'. The names must also differ from each other, which is why the
                             // values are kept in them.
                             name += w[0] == '-' ? w.substr(1) : w;
                           }
                           return name;
                         });

// --- errors counted before pass 2 -------------------------------------------------------

// main.o: 4 bytes of code at `main`, and a call of `missing`, which nothing defines.
Module calls_missing() {
  Module m = linkfix::code_module("MAIN", "main", 4);
  // Only the reference is added, so the symbol stays undefined and each link of this module counts
  // one error for it.
  m.external("missing");
  return m;
}

// One counted error suppresses the image but not the side files, which hold only what is defined:
// `missing` appears in neither of them.
TEST(ErrorsInPass1, StillGiveTheSummaryAndTheSideFilesButNoImage) {
  Sandbox sb;
  sb.write("main.o", objbuild::object_file({calls_missing()}));
  RunResult r = sb.run_linker({"-t", "-r", "main.o"});
  // The total of 8 is the three-byte jump and four bytes of code, 7, rounded up to an even length.
  EXPECT_EQ(r.output, kBanner + "Undefined symbol: missing\n" + linkfix::summary_line(0x100, 4, 0, 0, 8));
  EXPECT_EQ(r.status, 1);
  Module rsm("");
  // The code size is 0x108 because it runs from address zero to the data origin: the code ends at
  // 0x107 and the data starts on the next even address.
  rsm.magic(objbuild::ROOT_MAGIC).symbols_first().pad_to(256).code_size(0x108).data_size(0).udata_size(0);
  rsm.external(".ovbgn");
  // `main` carries its final address, 0x103, and the ROOTSYM flag besides GLOBAL. The record
  // follows the reference to .ovbgn, and the order counts because the whole file is compared.
  rsm.symbol_record(objbuild::CODE, objbuild::GLOBAL | objbuild::ROOTSYM, 0x103, 0, objbuild::name8("main"));
  linkfix::expect_files(sb, {"main.o"},
                        {{"main.sym", to_bytes(linkfix::listing({{0x103, "_Corg_"},
                                                                 {0x103, "main"},
                                                                 {0x107, "_Cend_"},
                                                                 {0x108, "_Dorg_"},
                                                                 {0x108, "_Dend_"},
                                                                 {0x108, "_Uorg_"},
                                                                 {0x108, "_Uend_"}}))},
                         {"main.rsm", rsm.build()}});
}

// The "pass2 (30)" and format lines come before the undefined symbol is reported, so they do not
// show that pass 2 ran. What shows that it did not is the lack of any "pass2 reading" line after
// the summary; the Verbose tests below have one for each object file.
TEST(ErrorsInPass1, DoNotStartPass2) {
  Sandbox sb;
  sb.write("main.o", objbuild::object_file({calls_missing()}));
  RunResult r = sb.run_linker({"-v", "main.o"});
  EXPECT_EQ(r.output, kBanner +
                          "pass1 module: main.o\npass2 (30)\nFormat 'com' (0),  Cpuid: 1\n"
                          "Undefined symbol: missing\n" +
                          linkfix::summary_line(0x100, 4, 0, 0, 8));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"main.o"});
}

// A fatal error overrides the count: one error has been counted when the origin check fails, yet
// the status is 10 and not 1. Nor is a summary printed.
TEST(ErrorsInPass1, AreFollowedByAFatalErrorThatExitsWith10) {
  Sandbox sb;
  sb.write("main.o", objbuild::object_file({calls_missing()}));
  RunResult r = sb.run_linker({"-c", "50", "main.o"});
  EXPECT_EQ(r.output, kBanner + "Undefined symbol: missing\n-C or -D value less than base address\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"main.o"});
}

// Errors from different checks share one counter, so the undefined symbol and the overlap together
// give status 2. The data region is empty, but its origin 0x102 lies inside the code at 0x100 to
// 0x103, and that is enough for an overlap.
TEST(ErrorsInPass1, CountTogetherWithTheOverlap) {
  Sandbox sb;
  sb.write("main.o", objbuild::object_file({calls_missing()}));
  RunResult r = sb.run_linker({"-c", "100", "-d", "102", "main.o"});
  // The total of 2 is measured to the end of the empty data region at 0x102, the segment with the
  // higher origin, and not to the end of the code at 0x104.
  EXPECT_EQ(r.output, kBanner + "Undefined symbol: missing\nCode and data regions overlap\n" +
                          linkfix::summary_line(0x100, 4, 0, 0, 2));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"main.o"});
}

// --- files that cannot be created ---------------------------------------------------------

struct CreateCase {
  const char* name = "";
  std::string blocked = {};   // a directory stands where this file would go
  std::string messages = {};  // after the banner
  // The files finished before the failure, which stay in place; the link does not remove them.
  std::map<std::string, Bytes> written = {};
};

void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

class CannotCreate : public testing::TestWithParam<CreateCase> {};

// The cases follow the order in which the files are written: listing, root symbols, image. Each
// failure ends the link there, so the later files are missing while the earlier ones are complete.
TEST_P(CannotCreate, IsFatal) {
  const CreateCase& c = GetParam();
  Sandbox sb;
  sb.write(kProg, prog_object());
  // A directory cannot be opened as a file for writing, whatever rights the user running the tests
  // has, so this fails even where file permissions would be ignored.
  std::filesystem::create_directory(sb.path(c.blocked));
  RunResult r = sb.run_linker({"-t", "-r", kProg});
  EXPECT_EQ(r.output, kBanner + c.messages);
  EXPECT_EQ(r.status, 10);
  linkfix::expect_files(sb, {kProg}, c.written);
}

// The summary of prog.o in its default layout. It starts the messages of each case because no file
// is created until it has been printed.
const std::string kSummary = linkfix::prog_summary({});

INSTANTIATE_TEST_SUITE_P(Files, CannotCreate,
                         testing::Values(CreateCase{"listing", "prog.sym",
                                                    kSummary + "Cannot create symbol table output prog.sym\n"},
                                         CreateCase{"root_symbols",
                                                    "prog.rsm",
                                                    kSummary + "Cannot create overlay symbol table output prog.rsm\n",
                                                    {{"prog.sym", to_bytes(linkfix::prog_listing({}))}}},
                                         CreateCase{"image",
                                                    "prog.com",
                                                    kSummary + "Cannot create output file: prog.com\n",
                                                    {{"prog.sym", to_bytes(linkfix::prog_listing({}))},
                                                     {"prog.rsm", linkfix::prog_rsm({})}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the verbose trace ---------------------------------------------------------------------

TEST(Verbose, ShowsOnlyWhatComesAfterTheOption) {
  Sandbox sb;
  sb.write(kProg, prog_object());
  sb.write("extra.o", objbuild::object_file({linkfix::code_module("EXTRA", "extra", 2)}));
  // -v stands between the two inputs and works from where it is read: extra.o has already been
  // through pass 1 and gets no "pass1 module" line. Pass 2 reads both files with the trace on and
  // names both.
  RunResult r = sb.run_linker({"extra.o", "-v", kProg});
  // extra.o's two bytes come first, at 0x103; prog.o follows at 0x105.
  EXPECT_EQ(r.output, kBanner + "pass1 module: prog.o\npass2 (30)\nFormat 'com' (0),  Cpuid: 1\n" +
                          linkfix::summary_line(0x100, 6, 2, 6, 0xC + 6) +
                          "Cbase: ffffff00,  Dbase: ffffff00\npass2 reading: extra.o\npass2 reading: prog.o\n"
                          "pass2 cleanup\n");
  EXPECT_EQ(r.status, 0);
  // Six bytes of code at 0x103 end at 0x109, so the data goes to the even address 0x10A and the
  // byte at 0x109 stays zero. The data ends at 0x10C, which makes the image 0xC bytes long; the
  // summary adds 6 bytes of udata.
  linkfix::expect_files(sb, {kProg, "extra.o"},
                        {{"extra.com", linkfix::image_at(0x100, 0xC,
                                                         {{0x100, {0xC3, 0x03, 0x01}},
                                                          {0x103, {0x00, 0x01, 0x31, 0x00, 0x00, 0xC9}},
                                                          {0x10A, {0x12, 0x01}}})}});
}

// An extension without a format of its own is no error: the trace says that the bare image is
// used, and the link ends with status 0.
TEST(Verbose, TracesABareImage) {
  Sandbox sb;
  sb.write(kProg, prog_object());
  RunResult r = sb.run_linker({"-v", "-o", "prog.bin", "-b", "10", kProg});
  // Without a jump the code starts right at the base given with -b, 0x10, and the data follows its
  // four bytes at 0x14.
  ProgLayout l{.base = 0x10, .code = 0x10, .data = 0x14, .udata = 0x16, .jump = false, .output = "prog.bin"};
  // Cbase and Dbase are the negated base in 32 bits: the base 0x10 prints as fffffff0, just as
  // 0x100 prints as ffffff00 in the test above.
  EXPECT_EQ(r.output, kBanner + "pass1 module: prog.o\npass2 (30)\nFormat 'bin' not matched in table. Image used.\n" +
                          linkfix::prog_summary(l) +
                          "Cbase: fffffff0,  Dbase: fffffff0\npass2 reading: prog.o\npass2 cleanup\n");
  EXPECT_EQ(r.status, 0);
  linkfix::expect_files(sb, {kProg}, {{"prog.bin", linkfix::prog_image(l)}});
}

}  // namespace
