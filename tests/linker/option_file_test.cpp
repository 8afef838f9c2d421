// -f option files, end to end: how their text is read, how their words mix
// with the command line's, and how they fail.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"

namespace {

using namespace std::string_literals;  // option file texts hold NUL bytes
using linkfix::kBanner;
using linkfix::kProg;
using linkfix::ProgLayout;
using testsupport::Bytes;
using testsupport::RunResult;
using testsupport::Sandbox;

// Every link here that succeeds does what the words -t -s 1234 prog.o do.
const ProgLayout kLayout{.stktop = 0x1234};
// The linker reads 1234 as hex, which is why kLayout holds 0x1234.
const std::vector<std::string> kPlainWords{"-t", "-s", "1234", kProg};

// Both names come from the first input, prog.o. prog.sym is there because of the options: the link
// without them in FileNameFromAnOptionFileNamesTheOutput yields prog.com alone.
std::map<std::string, Bytes> expected_outputs() {
  return {{"prog.com", linkfix::prog_image(kLayout)},
          {"prog.sym", testsupport::to_bytes(linkfix::prog_listing(kLayout))}};
}

void write_prog(const Sandbox& sb) { sb.write(kProg, objbuild::object_file({linkfix::prog_module()})); }

// --- the text of an option file ---------------------------------------------

struct TextCase {
  const char* name = "";
  std::string text = {};
};

// GoogleTest finds this through the namespace of the type and prints the case name in its
// messages; without it, a struct like this is shown as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class OptionFileText : public testing::TestWithParam<TextCase> {};

TEST_P(OptionFileText, GivesTheWordsOfAPlainCommandLine) {
  Sandbox sb;
  write_prog(sb);
  // The text is the one thing that varies: -f opts is the whole command line, so the options and
  // prog.o all have to come out of the file.
  sb.write("opts", GetParam().text);
  RunResult r = sb.run_linker({"-f", "opts"});
  EXPECT_EQ(r.output, kBanner + linkfix::prog_summary(kLayout));
  EXPECT_EQ(r.status, 0);
  linkfix::expect_files(sb, {kProg, "opts"}, expected_outputs());
}

// The reference link, with no option file. The parameterised tests run under Texts/OptionFileText,
// so this plain TEST is a suite of its own and does not clash with the fixture of that name.
TEST(OptionFileText, PlainCommandLineGivesTheSameLink) {
  Sandbox sb;
  write_prog(sb);
  RunResult r = sb.run_linker(kPlainWords);
  EXPECT_EQ(r.output, kBanner + linkfix::prog_summary(kLayout));
  EXPECT_EQ(r.status, 0);
  linkfix::expect_files(sb, {kProg}, expected_outputs());
}

// The top bit is cleared before a byte is classified: AD F4 becomes -t, A0 a blank, 8A a line
// feed, 8D a carriage return and 9A the Ctrl-Z that ends the text. NUL and CR vanish without
// parting a word, so 12, CR, 34 reads as 1234. The s suffix keeps the text beyond its first NUL,
// and literals are split where a following digit would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, OptionFileText,
    testing::Values(TextCase{"single_blanks", "-t -s 1234 prog.o"},
                    TextCase{"one_word_a_line_cr_lf", "-t\r\n-s\r\n1234\r\nprog.o\r\n"},
                    TextCase{"one_word_a_line_lf", "-t\n-s\n1234\nprog.o\n"},
                    TextCase{"blanks_and_tabs", "  \t-t \t\t -s   1234\t\t prog.o \t \r\n\r\n"},
                    TextCase{"trailing_ctrl_z", "-t -s 1234 prog.o\r\n\x1A"},
                    TextCase{"bytes_after_ctrl_z_ignored", "-t -s 1234 prog.o\r\n\x1A-v missing.o\r\n"},
                    TextCase{"ctrl_z_ends_a_word", "-t -s 1234 prog.o\x1A.bak"},
                    TextCase{"nul_bytes_dropped",
                             "-t\0 -s 12\0\0"s
                             "34 pr\0og.o\0"s},
                    TextCase{"carriage_returns_dropped_inside_words", "-t -s 12\r34 pro\rg.o"},
                    TextCase{"top_bit_cleared", "\xAD\xF4 -s \xB1\xB2\xB3\xB4 \xF0\xF2\xEF\xE7\xAE\xEF"},
                    TextCase{"top_bit_blank_tab_and_newline_separate",
                             "-t\xA0-s\x89"
                             "1234\x8Aprog.o"},
                    TextCase{"top_bit_nul_and_cr_dropped",
                             "-t -s 12\x80\x8D"
                             "34 prog.o"},
                    TextCase{"top_bit_ctrl_z_ends_the_file", "-t -s 1234 prog.o \x9A-v missing.o"},
                    TextCase{"long_words",
                             "-t -s 000000000000000000000000000000001234 "
                             "./././././././././././././././././././prog.o"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- option files among the words of the command line ------------------------

struct SequenceCase {
  const char* name = "";
  std::map<std::string, std::string> files = {};  // option files
  std::vector<std::string> words = {};
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class OptionFileSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(OptionFileSequence, LinksAsThePlainWordsWould) {
  const SequenceCase& c = GetParam();
  Sandbox sb;
  write_prog(sb);
  std::vector<std::string> inputs{kProg};
  for (const auto& [name, text] : c.files) {
    sb.write(name, text);
    // Option files are passed to expect_files as inputs, apart from the outputs that the link
    // should make.
    inputs.push_back(name);
  }
  RunResult r = sb.run_linker(c.words);
  EXPECT_EQ(r.output, kBanner + linkfix::prog_summary(kLayout));
  EXPECT_EQ(r.status, 0);
  linkfix::expect_files(sb, inputs, expected_outputs());
}

// In -fs opts the f takes the file name, and s, the next letter, goes on reading from the file:
// 1234 is its argument and -t prog.o follow. Reading opts twice gives -t twice, which changes
// nothing. A file without words adds none, and the command line goes on behind it.
INSTANTIATE_TEST_SUITE_P(
    Sequences, OptionFileSequence,
    testing::Values(
        SequenceCase{"several_in_a_row", {{"a", "-t"}, {"b", "-s 1234"}}, {"-f", "a", "-f", "b", kProg}},
        SequenceCase{"command_line_goes_on_after_the_file", {{"opts", "-s 1234"}}, {"-f", "opts", "-t", kProg}},
        SequenceCase{"file_read_twice", {{"opts", "-t"}}, {"-f", "opts", "-f", "opts", "-s", "1234", kProg}},
        SequenceCase{"letter_after_f_takes_its_argument_from_the_file", {{"opts", "1234 -t prog.o"}}, {"-fs", "opts"}},
        SequenceCase{"upper_case_f", {{"opts", "-s 1234 prog.o"}}, {"-t", "-F", "opts"}},
        SequenceCase{"empty_file", {{"opts", ""}}, {"-f", "opts", "-t", "-s", "1234", kProg}},
        SequenceCase{"file_of_blanks", {{"opts", " \r\n\t \x1A"}}, {"-t", "-f", "opts", "-s", "1234", kProg}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OptionFileSequence, FileNameFromAnOptionFileNamesTheOutput) {
  Sandbox sb;
  write_prog(sb);
  sb.write("extra.o", objbuild::object_file({linkfix::code_module("EXTRA", "extra", 2)}));
  // The first input is the one in the file, so the program is prog.com, although extra.o is the
  // one named on the command line.
  sb.write("opts", "prog.o");
  RunResult r = sb.run_linker({"-f", "opts", "extra.o"});
  // prog.o's code at 0x103, extra.o's two bytes behind it at 0x107, data at
  // 0x10A holding $MEMRY: the end of the udata, 0x10C + 6.
  EXPECT_EQ(r.output, kBanner + linkfix::summary_line(0x100, 6, 2, 6, 0xC + 6));
  EXPECT_EQ(r.status, 0);
  // The 0xC bytes of image run from 0x100 to 0x10B and leave out the udata; 12 01 is 0x112, low
  // byte first. Neither -t nor -s is given, so there is no prog.sym and the word behind 31 is 0.
  linkfix::expect_files(sb, {kProg, "extra.o", "opts"},
                        {{"prog.com", linkfix::image_at(0x100, 0xC,
                                                        {{0x100, {0xC3, 0x03, 0x01}},
                                                         {0x103, {0x31, 0x00, 0x00, 0xC9, 0x00, 0x01}},
                                                         {0x10A, {0x12, 0x01}}})}});
}

// --- failures ------------------------------------------------------------------

struct FailureCase {
  const char* name = "";
  std::map<std::string, std::string> files = {};  // option files
  std::vector<std::string> words = {};
  std::string message = {};
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class OptionFileFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(OptionFileFailure, EndsTheLinkWithStatus10) {
  const FailureCase& c = GetParam();
  Sandbox sb;
  write_prog(sb);
  std::vector<std::string> inputs{kProg};
  for (const auto& [name, text] : c.files) {
    sb.write(name, text);
    inputs.push_back(name);
  }
  RunResult r = sb.run_linker(c.words);
  // The message follows the banner at once and ends the output, so the link stops before its
  // summary.
  EXPECT_EQ(r.output, kBanner + c.message + "\n");
  EXPECT_EQ(r.status, 10);
  // No outputs are expected, even in the cases where prog.o was named before the failing word.
  linkfix::expect_files(sb, inputs, {});
}

// A file that runs out ends the link instead of borrowing from the command line: in prog.o -bc 200
// the b takes 200 and c finds nothing, though 300 stands behind opts. In -ff a b the second f
// comes while a is still being read, so it counts as nested; in -ff missing b the open fails first
// and gives the other message.
INSTANTIATE_TEST_SUITE_P(
    Failures, OptionFileFailure,
    testing::Values(
        FailureCase{"nested_in_a_file",
                    {{"opts", "-t -f other"}, {"other", "prog.o"}},
                    {"-f", "opts"},
                    "Cannot have nested -f options."},
        FailureCase{"nested_in_a_file_after_an_input",
                    {{"opts", "prog.o -tf other"}, {"other", "prog.o"}},
                    {"-f", "opts"},
                    "Cannot have nested -f options."},
        FailureCase{"nested_in_one_command_line_word",
                    {{"a", "prog.o"}, {"b", "prog.o"}},
                    {"-ff", "a", "b"},
                    "Cannot have nested -f options."},
        FailureCase{"cannot_open", {}, {"prog.o", "-f", "missing"}, "Cannot open -f file: missing"},
        FailureCase{"cannot_open_first_of_one_word", {}, {"-ff", "missing", "b"}, "Cannot open -f file: missing"},
        FailureCase{"cannot_read_a_directory", {}, {"-f", "."}, "Cannot open -f file: ."},
        FailureCase{"last_word_is_o", {{"opts", "prog.o -o"}}, {"-f", "opts"}, "too few arguments in -f file: opts"},
        FailureCase{"argument_never_taken_from_the_command_line",
                    {{"opts", "prog.o -b"}},
                    {"-f", "opts", "200"},
                    "too few arguments in -f file: opts"},
        FailureCase{"second_letter_of_a_word_finds_no_word",
                    {{"opts", "prog.o -bc 200"}},
                    {"-f", "opts", "300"},
                    "too few arguments in -f file: opts"},
        FailureCase{"argument_after_ctrl_z",
                    {{"opts",
                      "prog.o -s\x1A"
                      "1234"}},
                    {"-f", "opts"},
                    "too few arguments in -f file: opts"},
        FailureCase{"letter_after_f_in_an_empty_file",
                    {{"opts", ""}},
                    {"-fo", "opts", "prog.bin"},
                    "too few arguments in -f file: opts"},
        FailureCase{"file_ending_in_the_middle_of_options",
                    {{"opts", "-t -s"}},
                    {"-f", "opts", "1234", kProg},
                    "too few arguments in -f file: opts"},
        FailureCase{"named_in_the_message_as_given",
                    {{"sub/Opts.LNK", "prog.o +c"}},
                    {"-f", "sub/Opts.LNK"},
                    "too few arguments in -f file: sub/Opts.LNK"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
