// The linker's command line, end to end: every option letter in either case,
// letters that share a word, repeated and unknown options, hexadecimal
// arguments, -l libraries and the library prefix from CLIB80.
#include <gtest/gtest.h>

#include <cctype>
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
using testsupport::Bytes;
using testsupport::kUnset;
using testsupport::RunResult;
using testsupport::Sandbox;
namespace op = objbuild::op;

// The same words with every letter of an option word (one that begins with
// "-" or "+") in upper case; file names and arguments are left alone.
std::vector<std::string> options_in_upper_case(std::vector<std::string> words) {
  for (std::string& w : words) {
    // The empty check must come first, as w[0] is looked at next. An argument word that itself
    // begins with a sign would be changed too, so cases run through here must not have one.
    if (w.empty() || (w[0] != '-' && w[0] != '+')) continue;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return words;
}

// A link of prog.o with some option words in front of it.
struct OptionCase {
  // The members have defaults so that a case can stop after the last one it cares about. Their
  // order matters, since the cases fill them by position: words, layout, sym, rsm, before, after.
  const char* name = "";
  std::vector<std::string> words = {};  // given before prog.o
  ProgLayout layout = {};               // where prog.o is expected to land
  bool sym = false;                     // a listing is expected
  bool rsm = false;                     // a root-symbol module is expected
  std::string before = {};              // messages expected before the summary line
  std::string after = {};               // messages expected after it
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// The words come apart from the case so that the same expectations can be checked against another
// spelling of them. c.words is not looked at here.
void expect_prog_link(const OptionCase& c, const std::vector<std::string>& words) {
  Sandbox sb;
  sb.write(kProg, objbuild::object_file({linkfix::prog_module()}));
  std::vector<std::string> args = words;
  // prog.o goes last, so the options in front of it have been read by the time the linker reaches
  // it.
  args.push_back(kProg);
  RunResult r = sb.run_linker(args);
  // The whole output is compared, so an unexpected message fails the case just as a missing one
  // does.
  EXPECT_EQ(r.output, kBanner + c.before + linkfix::prog_summary(c.layout) + c.after);
  EXPECT_EQ(r.status, 0);
  // The image is expected in each case, under the name the layout gives. The listing and the
  // root-symbol module join it when their flags are set, and the result is checked together with
  // the input prog.o.
  std::map<std::string, Bytes> outputs{{c.layout.output, linkfix::prog_image(c.layout)}};
  if (c.sym)
    outputs[linkfix::side_name(c.layout.output, ".sym")] = testsupport::to_bytes(linkfix::prog_listing(c.layout));
  if (c.rsm) outputs[linkfix::side_name(c.layout.output, ".rsm")] = linkfix::prog_rsm(c.layout);
  linkfix::expect_files(sb, {kProg}, outputs);
}

// Option words whose letters may be typed in either case.
class OptionWords : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionWords, AsTyped) { expect_prog_link(GetParam(), GetParam().words); }

// The expectations stay those of the typed words: "-co 200 prog.bin" becomes "-CO 200 prog.bin"
// and must give the same files and messages.
TEST_P(OptionWords, InUpperCase) { expect_prog_link(GetParam(), options_in_upper_case(GetParam().words)); }

// Option words whose messages show the letters as typed.
class UnknownOptionWords : public testing::TestWithParam<OptionCase> {};

TEST_P(UnknownOptionWords, AreReportedAsTyped) { expect_prog_link(GetParam(), GetParam().words); }

// What -v prints is split in two because the summary line falls between the parts.
const std::string kVerboseBefore = linkfix::kProgVerboseBefore;
const std::string kVerboseAfter = linkfix::kProgVerboseAfter;

// The addresses follow from prog.o's four bytes of code. With -b 200 the jump takes 0x200 to
// 0x202, code starts at 0x203 and ends before 0x207, data goes to the even address 0x208 and udata
// to 0x20A. With -c 200 code ends at 0x204, which is even already, so data starts right there. An
// output name that does not end in .com gives base 0 and no jump, and there +c has no effect.
// Given together, +c 10 and +d 200 add up to 0x210.
INSTANTIATE_TEST_SUITE_P(
    EachLetter, OptionWords,
    testing::Values(OptionCase{"none", {}, {}},
                    OptionCase{"base", {"-b", "200"}, {.base = 0x200, .code = 0x203, .data = 0x208, .udata = 0x20A}},
                    OptionCase{"code", {"-c", "200"}, {.code = 0x200, .data = 0x204, .udata = 0x206}},
                    OptionCase{"data", {"-d", "300"}, {.data = 0x300, .udata = 0x302}},
                    OptionCase{"udata", {"-u", "400", "-t"}, {.udata = 0x400}, true},
                    OptionCase{"stack_top", {"-s", "1234"}, {.stktop = 0x1234}},
                    OptionCase{"x_has_no_effect", {"-x", "5"}, {}},
                    OptionCase{"output_name",
                               {"-o", "out.bin"},
                               {.base = 0, .code = 0, .data = 4, .udata = 6, .jump = false, .output = "out.bin"}},
                    OptionCase{"listing", {"-t"}, {}, true}, OptionCase{"root_symbols", {"-r"}, {}, false, true},
                    OptionCase{"verbose", {"-v"}, {}, false, false, kVerboseBefore, kVerboseAfter},
                    OptionCase{"plus_c", {"+c", "10"}, {.memry_add = 0x10}},
                    OptionCase{"plus_d", {"+d", "200"}, {.memry_add = 0x200}},
                    OptionCase{"plus_c_and_plus_d", {"+c", "10", "+d", "200"}, {.memry_add = 0x210}},
                    OptionCase{"plus_c_outside_com",
                               {"+c", "10", "-o", "out.bin"},
                               {.base = 0, .code = 0, .data = 4, .udata = 6, .jump = false, .output = "out.bin"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Several letters in one word: each takes its own argument word in turn.
INSTANTIATE_TEST_SUITE_P(
    SharedWord, OptionWords,
    testing::Values(
        OptionCase{"code_then_output",
                   {"-co", "200", "prog.bin"},
                   {.base = 0, .code = 0x200, .data = 0x204, .udata = 0x206, .jump = false, .output = "prog.bin"}},
        OptionCase{
            "base_then_code", {"-bc", "200", "300"}, {.base = 0x200, .code = 0x300, .data = 0x304, .udata = 0x306}},
        OptionCase{"output_then_listing",
                   {"-ot", "prog.bin"},
                   {.base = 0, .code = 0, .data = 4, .udata = 6, .jump = false, .output = "prog.bin"},
                   true},
        OptionCase{"listing_and_verbose", {"-tv"}, {}, true, false, kVerboseBefore, kVerboseAfter},
        OptionCase{"verbose_and_listing", {"-vt"}, {}, true, false, kVerboseBefore, kVerboseAfter},
        OptionCase{"listing_and_root_symbols", {"-tr"}, {}, true, true},
        OptionCase{"plus_c_and_d", {"+cd", "10", "200"}, {.memry_add = 0x210}},
        OptionCase{"lone_minus_and_plus", {"-", "+"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An option given again takes the new value; -B, -C, -D, -U and -S warn, -X
// only when its earlier value was not 0, the others never.
INSTANTIATE_TEST_SUITE_P(
    Repeated, OptionWords,
    testing::Values(
        OptionCase{"base",
                   {"-b", "200", "-b", "300"},
                   {.base = 0x300, .code = 0x303, .data = 0x308, .udata = 0x30A},
                   false,
                   false,
                   "Multiple -B options.\n"},
        OptionCase{"base_in_one_word",
                   {"-bb", "200", "300"},
                   {.base = 0x300, .code = 0x303, .data = 0x308, .udata = 0x30A},
                   false,
                   false,
                   "Multiple -B options.\n"},
        OptionCase{"code",
                   {"-c", "200", "-c", "300"},
                   {.code = 0x300, .data = 0x304, .udata = 0x306},
                   false,
                   false,
                   "Multiple -C options.\n"},
        OptionCase{"data",
                   {"-d", "300", "-d", "400"},
                   {.data = 0x400, .udata = 0x402},
                   false,
                   false,
                   "Multiple -D options.\n"},
        OptionCase{"udata", {"-u", "400", "-u", "500", "-t"}, {.udata = 0x500}, true, false, "Multiple -U options.\n"},
        OptionCase{"stack_top", {"-s", "1", "-s", "2"}, {.stktop = 2}, false, false, "Multiple -S options.\n"},
        OptionCase{"stack_top_three_times",
                   {"-s", "1", "-s", "2", "-s", "3"},
                   {.stktop = 3},
                   false,
                   false,
                   "Multiple -S options.\nMultiple -S options.\n"},
        OptionCase{"x_after_zero", {"-x", "0", "-x", "5"}, {}},
        OptionCase{"x_after_non_zero", {"-x", "5", "-x", "0"}, {}, false, false, "Multiple -X options.\n"},
        OptionCase{"x_after_non_zero_then_zero",
                   {"-x", "5", "-x", "0", "-x", "7"},
                   {},
                   false,
                   false,
                   "Multiple -X options.\n"},
        OptionCase{"x_three_non_zero",
                   {"-x", "5", "-x", "6", "-x", "7"},
                   {},
                   false,
                   false,
                   "Multiple -X options.\nMultiple -X options.\n"},
        OptionCase{"plus_c", {"+c", "1", "+c", "10"}, {.memry_add = 0x10}},
        OptionCase{"plus_d", {"+d", "1", "+d", "200"}, {.memry_add = 0x200}},
        OptionCase{"output_name", {"-o", "other.bin", "-o", "prog.com"}, {}},
        OptionCase{"switches", {"-tt", "-r", "-r"}, {}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A letter that is not an option is reported as typed, and the scan of the
// word goes on after it.
INSTANTIATE_TEST_SUITE_P(
    Letters, UnknownOptionWords,
    testing::Values(
        OptionCase{"minus_lower", {"-q"}, {}, false, false, "unknown - option 'q'\n", ""},
        OptionCase{"minus_upper", {"-Q"}, {}, false, false, "unknown - option 'Q'\n", ""},
        OptionCase{"minus_digit", {"-9"}, {}, false, false, "unknown - option '9'\n", ""},
        OptionCase{"minus_scan_goes_on", {"-qt"}, {}, true, false, "unknown - option 'q'\n", ""},
        OptionCase{"minus_between_letters",
                   {"-tQv"},
                   {},
                   true,
                   false,
                   "unknown - option 'Q'\n" + kVerboseBefore,
                   kVerboseAfter},
        OptionCase{"minus_with_argument_after",
                   {"-?b", "200"},
                   {.base = 0x200, .code = 0x203, .data = 0x208, .udata = 0x20A},
                   false,
                   false,
                   "unknown - option '?'\n",
                   ""},
        OptionCase{"plus_lower", {"+q"}, {}, false, false, "unknown + option 'q'\n", ""},
        OptionCase{"plus_minus_only_letter", {"+t"}, {}, false, false, "unknown + option 't'\n", ""},
        OptionCase{
            "plus_scan_goes_on", {"+Dq", "200"}, {.memry_add = 0x200}, false, false, "unknown + option 'q'\n", ""},
        OptionCase{"several",
                   {"-qz", "+B"},
                   {},
                   false,
                   false,
                   "unknown - option 'q'\nunknown - option 'z'\nunknown + option 'B'\n",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Hexadecimal arguments: the digits at the start of the word, any case, no
// prefix or suffix, only the last four digits kept. Seen here as the value
// of STKTOP, in the image and in the listing.
struct HexCase {
  const char* name;
  // Passed as an argument word of its own, even when it is empty.
  std::string word;
  uint16_t value;
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }

class HexArgument : public testing::TestWithParam<HexCase> {};

TEST_P(HexArgument, IsTheValueOfTheOption) {
  const HexCase& c = GetParam();
  // -t asks for the listing, so the value is checked there as well as in the image. The final true
  // is the sym flag that expects it.
  OptionCase link{c.name, {"-t", "-s", c.word}, {.stktop = c.value}, true};
  expect_prog_link(link, link.words);
}

// Reading stops at the first character that is not a hexadecimal digit, and no digits at all give
// 0: "0x200" yields the 0 before the x, "12g4" yields 0x12, and "g12" and "-5" yield 0. Longer
// numbers keep their low 16 bits, so "12345" becomes 0x2345. None of these words is reported as an
// error.
INSTANTIATE_TEST_SUITE_P(
    Words, HexArgument,
    testing::Values(HexCase{"digits", "1234", 0x1234}, HexCase{"single_digit", "7", 7},
                    HexCase{"lower_case", "abcd", 0xABCD}, HexCase{"mixed_case", "aBcD", 0xABCD},
                    HexCase{"upper_case", "FFFF", 0xFFFF}, HexCase{"prefix_stops_at_x", "0x200", 0},
                    HexCase{"suffix_ignored", "100h", 0x100}, HexCase{"last_four_digits", "12345", 0x2345},
                    HexCase{"many_digits", "fedcba9876", 0x9876}, HexCase{"not_hexadecimal", "g12", 0},
                    HexCase{"stops_at_first_non_digit", "12g4", 0x12}, HexCase{"empty_word", "", 0},
                    HexCase{"word_beginning_with_minus", "-5", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST may share the name of the parameterized suite, because that one is registered as
// "Words/HexArgument". With base 0 the jump takes 0 to 2, code starts at 3 and ends before 7, and
// data goes to 8.
TEST(HexArgument, PrefixedBaseReadsAsZero) {
  OptionCase link{"base_0x200", {"-b", "0x200"}, {.base = 0, .code = 3, .data = 8, .udata = 0xA}};
  expect_prog_link(link, link.words);
}

// The h ends the number without a message, so the layout is that of "-b 200".
TEST(HexArgument, SuffixedBaseReadsWithoutItsSuffix) {
  OptionCase link{"base_200h", {"-b", "200h"}, {.base = 0x200, .code = 0x203, .data = 0x208, .udata = 0x20A}};
  expect_prog_link(link, link.words);
}

// The same misread word that moves the base to 0 without complaint ends the link here: code would
// start at 0, below the base of 0x100 that holds when -b is not given.
TEST(HexArgument, PrefixedCodeOriginReadsAsZeroAndLiesBelowTheBase) {
  Sandbox sb;
  sb.write(kProg, objbuild::object_file({linkfix::prog_module()}));
  RunResult r = sb.run_linker({"-c", "0x200", kProg});
  EXPECT_EQ(r.output, kBanner + "-C or -D value less than base address\n");
  EXPECT_EQ(r.status, 10);
  // Only the input remains, so the link ended before it created an output file.
  EXPECT_EQ(sb.files(), std::vector<std::string>{kProg});
}

// -o takes the next word whatever it looks like: the file is named "-x", no -x option is seen, and
// the -t after it still works. The case stands outside OptionWords because the upper-case run
// would turn the file name into "-X".
TEST(OutputOption, TakesAWordThatBeginsWithMinus) {
  OptionCase link{"output_minus_x",
                  {"-o", "-x", "-t"},
                  {.base = 0, .code = 0, .data = 4, .udata = 6, .jump = false, .output = "-x"},
                  true};
  expect_prog_link(link, link.words);
}

// An option at the end of the command line that needs an argument word.
class MissingArgument : public testing::TestWithParam<std::string> {};

TEST_P(MissingArgument, EndsTheLink) {
  Sandbox sb;
  sb.write(kProg, objbuild::object_file({linkfix::prog_module()}));
  // The option follows prog.o so that no word is left for it. In front, it would take "prog.o" as
  // its argument.
  RunResult r = sb.run_linker({kProg, GetParam()});
  EXPECT_EQ(r.output, kBanner + "too few arguments in command line.\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), std::vector<std::string>{kProg});
}

// In "-tb" the t needs no argument and the b is the letter that runs out, while in "-bc" the b
// already does. The message is the same for all of them and does not name the letter.
INSTANTIATE_TEST_SUITE_P(LastWord, MissingArgument,
                         testing::Values("-b", "-c", "-d", "-u", "-s", "-x", "-o", "-f", "+c", "+d", "-tb", "-bc"),
                         [](const auto& info) {
                           // "-b" is minus_b, "+c" plus_c, "-tb" minus_tb.
                           std::string word = info.param;
                           // Signs are not allowed in test names, and dropping them would give
                           // "-c" and "+c" the same one. The parentheses matter: without them the
                           // word would be joined to "plus_" alone, and all minus cases would be
                           // called "minus_".
                           return (word[0] == '-' ? "minus_" : "plus_") + word.substr(1);
                         });

TEST(MissingArgument, SecondLetterOfAWordFindsNoWordLeft) {
  Sandbox sb;
  sb.write(kProg, objbuild::object_file({linkfix::prog_module()}));
  // b takes "200" and c finds nothing. prog.o is left off the command line because c would take it
  // as its argument.
  RunResult r = sb.run_linker({"-bc", "200"});
  EXPECT_EQ(r.output, kBanner + "too few arguments in command line.\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), std::vector<std::string>{kProg});
}

// --- libraries ---------------------------------------------------------------

// main.o calls putc, which the library's module PUTC defines.
objbuild::Module main_module() {
  objbuild::Module m("MAIN");
  m.global("start", objbuild::CODE, 0);
  const uint16_t putc = m.external("putc");
  // CALL with the address of putc, then RET: four bytes, with the address left for the linker to
  // fill in from the symbol's index.
  m.bytes({0xCD}).word(op::symbol(putc)).bytes({0xC9});
  return m;
}

objbuild::Module putc_module() {
  objbuild::Module m("PUTC");
  m.global("putc", objbuild::CODE, 0);
  // OUT (1),A and RET, three bytes. They hold no address, so they appear unchanged in the image
  // wherever the module lands.
  m.bytes({0xD3, 0x01, 0xC9});
  return m;
}

Bytes putc_library() { return objbuild::Library().add(putc_module()).build(); }

// main.o at 0x103 calling putc, which follows it at 0x107.
Bytes main_with_putc_image() {
  // Three bytes of jump, four of main and three of putc make the size 0xA. The jump's operand 03
  // 01 is 0x103 and the call's 07 01 is 0x107, low byte first.
  return linkfix::image_at(
      0x100, 0xA, {{0x100, {0xC3, 0x03, 0x01}}, {0x103, {0xCD, 0x07, 0x01, 0xC9}}, {0x107, {0xD3, 0x01, 0xC9}}});
}
// Base 0x100, seven bytes of code (four and three), no data or udata, and 0xA bytes in total with
// the jump.
const std::string kMainWithPutcSummary = linkfix::summary_line(0x100, 7, 0, 0, 0xA);

struct LibraryCase {
  const char* name = "";
  std::vector<std::string> words = {};  // given after main.o
  // kUnset and the empty string are different cases: the variable is missing in one and set to
  // nothing in the other.
  std::string clib80 = {};              // kUnset: not set
  // The test puts the library here, so this must be the very path the linker forms from the
  // prefix, the name and ".lib".
  std::string library = {};             // where the library is, relative to the sandbox
  std::string before = {};              // messages expected before the summary line
  std::string after = {};               // messages expected after it
};

void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.name; }

class LibraryOption : public testing::TestWithParam<LibraryCase> {};

TEST_P(LibraryOption, ReadsTheLibraryAtItsPath) {
  const LibraryCase& c = GetParam();
  Sandbox sb;
  sb.write("main.o", objbuild::object_file({main_module()}));
  sb.write(c.library, putc_library());
  // main.o comes before the option words, so putc is already wanted when the library is searched.
  std::vector<std::string> args{"main.o"};
  args.insert(args.end(), c.words.begin(), c.words.end());
  RunResult r = sb.run_linker(args, {{"CLIB80", c.clib80}});
  EXPECT_EQ(r.output, kBanner + c.before + kMainWithPutcSummary + c.after);
  EXPECT_EQ(r.status, 0);
  // The library counts as an input that must still be there, and main.com, named after main.o, is
  // the one output.
  linkfix::expect_files(sb, {"main.o", c.library}, {{"main.com", main_with_putc_image()}});
}

const std::string kVerboseLibraryAfter =
    "Cbase: ffffff00,  Dbase: ffffff00\npass2 reading: main.o\npass2 reading: c.lib\npass2 cleanup\n";

// The path is plain joining of text: "libs" and "c" give "libsc.lib", as no separator is put in.
// Everything after the l belongs to the name, so "-lcv" asks for cv.lib and does not turn on -v,
// whereas in "-vlc" the v stands before the l and does. That case shows no pass 1 message for
// main.o, which was read before -v was seen.
INSTANTIATE_TEST_SUITE_P(Paths, LibraryOption,
                         testing::Values(LibraryCase{"no_prefix", {"-lc"}, kUnset, "c.lib"},
                                         LibraryCase{"empty_prefix", {"-lc"}, "", "c.lib"},
                                         LibraryCase{"upper_case_letter", {"-Lc"}, kUnset, "c.lib"},
                                         LibraryCase{"prefix_with_separator", {"-lc"}, "libs/", "libs/c.lib"},
                                         LibraryCase{"prefix_without_separator", {"-lc"}, "libs", "libsc.lib"},
                                         LibraryCase{"rest_of_word_is_the_name", {"-lcv"}, kUnset, "cv.lib"},
                                         LibraryCase{"bare_l_is_the_prefix_alone", {"-l"}, "libs/", "libs/.lib"},
                                         LibraryCase{"letters_before_l",
                                                     {"-vlc"},
                                                     kUnset,
                                                     "c.lib",
                                                     "pass1 library: c.lib\npass2 (30)\nFormat 'com' (0),  Cpuid: 1\n",
                                                     kVerboseLibraryAfter}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryOption, PrefixIsNotAppliedToPlainFileNames) {
  Sandbox sb;
  sb.write("main.o", objbuild::object_file({main_module()}));
  sb.write("c.lib", putc_library());
  // A decoy: if the prefix were put before plain names, the linker would find this file, which is
  // not an object, in place of main.o. There is no libs/c.lib either, so a prefixed library name
  // would fail to open.
  sb.write("libs/main.o", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'o', 'b', 'j', 'e', 'c', 't'});
  RunResult r = sb.run_linker({"main.o", "c.lib"}, {{"CLIB80", "libs/"}});
  EXPECT_EQ(r.output, kBanner + kMainWithPutcSummary);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(sb.read("main.com"), main_with_putc_image());
}

// Where the library path is seen most directly: the message for a library
// that is not there.
struct MissingLibraryCase {
  const char* name;
  std::string word;
  std::string clib80;
  // The path as the message must show it, with the prefix and ".lib" included.
  std::string path;
};

void PrintTo(const MissingLibraryCase& c, std::ostream* os) { *os << c.name; }

class MissingLibrary : public testing::TestWithParam<MissingLibraryCase> {};

TEST_P(MissingLibrary, IsNamedByItsWholePath) {
  const MissingLibraryCase& c = GetParam();
  Sandbox sb;
  sb.write("main.o", objbuild::object_file({main_module()}));
  // The cases with absolute prefixes count on there being no such library on the machine that runs
  // the tests.
  RunResult r = sb.run_linker({"main.o", c.word}, {{"CLIB80", c.clib80}});
  // The message takes the place of the summary line, and the status is 10, as for the command line
  // errors above.
  EXPECT_EQ(r.output, kBanner + "file: " + c.path + " Can't open.\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"main.o"});
}

// The prefix is used character for character, backslashes included. The option letter may be in
// either case, but the name after it is kept as typed: "-LMath" looks for Math.lib.
INSTANTIATE_TEST_SUITE_P(
    Paths, MissingLibrary,
    testing::Values(MissingLibraryCase{"no_prefix", "-lm", kUnset, "m.lib"},
                    MissingLibraryCase{"prefix_with_separator", "-lm", "/usr/z80/", "/usr/z80/m.lib"},
                    MissingLibraryCase{"prefix_without_separator", "-lm", "/usr/z80", "/usr/z80m.lib"},
                    MissingLibraryCase{"backslash_prefix", "-lm", "A:\\LIB\\", "A:\\LIB\\m.lib"},
                    MissingLibraryCase{"bare_l", "-l", "pre", "pre.lib"},
                    MissingLibraryCase{"bare_l_without_prefix", "-l", kUnset, ".lib"},
                    MissingLibraryCase{"rest_of_word_with_letters", "-ltrv", kUnset, "trv.lib"},
                    MissingLibraryCase{"name_keeps_its_case", "-LMath", kUnset, "Math.lib"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryOption, NamedTwiceIsReadTwice) {
  Sandbox sb;
  sb.write("main.o", objbuild::object_file({main_module()}));
  sb.write("c.lib", putc_library());
  // -v works from where it stands, so pass 1 announces only the second -lc. Pass 2 starts after
  // the whole command line has been read and names both.
  RunResult r = sb.run_linker({"main.o", "-lc", "-v", "-lc"});
  EXPECT_EQ(r.output, kBanner + "pass1 library: c.lib\npass2 (30)\nFormat 'com' (0),  Cpuid: 1\n" +
                          kMainWithPutcSummary +
                          "Cbase: ffffff00,  Dbase: ffffff00\npass2 reading: main.o\npass2 reading: c.lib\n"
                          "pass2 reading: c.lib\npass2 cleanup\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(sb.read("main.com"), main_with_putc_image());
}

}  // namespace
