// --help and --version: the two whole words the linker answers without
// linking, and the words that only look like them and keep their meaning as
// option letters.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "linker/help.h"
#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"
#include "z80link/version.h"

namespace {

using linkfix::kBanner;
using linkfix::kProg;
using testsupport::kUnset;
using testsupport::RunResult;
using testsupport::Sandbox;

const std::string kHelp = linker::kHelpText;
const std::string kVersion = "linker (z80link) " Z80LINK_VERSION "\n";

struct InfoCase {
  const char* name = "";
  std::vector<std::string> words = {};
  const std::string* output = nullptr;
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class InfoWord : public testing::TestWithParam<InfoCase> {};

// Nothing is read or written: no banner, no image, no -f file opened, and
// the input is left as it was.
TEST_P(InfoWord, PrintsOnStandardOutputAndLinksNothing) {
  Sandbox sb;
  sb.write(kProg, objbuild::object_file({linkfix::prog_module()}));
  const testsupport::Bytes before = sb.read(kProg);
  RunResult r = sb.run_linker(GetParam().words);
  EXPECT_EQ(r.output, *GetParam().output);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(sb.files(), std::vector<std::string>{kProg});
  EXPECT_EQ(sb.read(kProg), before);
}

INSTANTIATE_TEST_SUITE_P(
    Words, InfoWord,
    testing::Values(InfoCase{"help_alone", {"--help"}, &kHelp}, InfoCase{"version_alone", {"--version"}, &kVersion},
                    InfoCase{"help_after_an_input", {"-t", kProg, "--help"}, &kHelp},
                    InfoCase{"version_before_an_input", {"--version", kProg}, &kVersion},
                    // The word is answered wherever it stands, even where an
                    // option's argument would be.
                    InfoCase{"help_as_the_argument_of_o", {"-o", "--help", kProg}, &kHelp},
                    InfoCase{"version_after_f", {"-f", "missing", "--version"}, &kVersion},
                    InfoCase{"first_of_the_two_decides_version", {"--version", "--help"}, &kVersion},
                    InfoCase{"first_of_the_two_decides_help", {kProg, "--help", "--version"}, &kHelp}),
    [](const testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

// Any other word that begins with "-" is option letters, as it always was.
struct LettersCase {
  const char* name = "";
  std::vector<std::string> words = {};
  std::string options = {};   // text of an option file "opts", when not empty
  std::string messages = {};  // everything after the banner
};

void PrintTo(const LettersCase& c, std::ostream* os) { *os << c.name; }

class LookAlike : public testing::TestWithParam<LettersCase> {};

TEST_P(LookAlike, KeepsItsMeaningAsOptionLetters) {
  Sandbox sb;
  sb.write(kProg, objbuild::object_file({linkfix::prog_module()}));
  if (!GetParam().options.empty()) sb.write("opts", GetParam().options);
  RunResult r = sb.run_linker(GetParam().words, {{"CLIB80", kUnset}});
  EXPECT_EQ(r.output, kBanner + GetParam().messages);
  EXPECT_EQ(r.status, 10);
  EXPECT_FALSE(sb.exists("prog.com"));
}

INSTANTIATE_TEST_SUITE_P(
    Words, LookAlike,
    testing::Values(
        // '-' is no option letter, o takes prog.o as the output name, u finds no argument.
        LettersCase{"out", {"--out", kProg}, "", "unknown - option '-'\ntoo few arguments in command line.\n"},
        // h and e are no letters, l names the library p.lib.
        LettersCase{"one_dash", {"-help"}, "", "unknown - option 'h'\nunknown - option 'e'\nfile: p.lib Can't open.\n"},
        LettersCase{"capitals",
                    {kProg, "--HELP"},
                    "",
                    "unknown - option '-'\nunknown - option 'H'\nunknown - option 'E'\nfile: P.lib Can't open.\n"},
        // v, r and then s, which wants an argument.
        LettersCase{"longer",
                    {kProg, "--versions"},
                    "",
                    "unknown - option '-'\nunknown - option 'e'\ntoo few arguments in command line.\n"},
        LettersCase{"shorter",
                    {kProg, "--hel"},
                    "",
                    "unknown - option '-'\nunknown - option 'h'\nunknown - option 'e'\nfile: .lib Can't open.\n"},
        // In an option file the word is letters too.
        LettersCase{"in_an_option_file",
                    {"-f", "opts"},
                    "prog.o --help\r\n",
                    "unknown - option '-'\nunknown - option 'h'\nunknown - option 'e'\nfile: p.lib Can't open.\n"}),
    [](const testing::TestParamInfo<LettersCase>& info) { return std::string(info.param.name); });

// The usage names every option of the command line, fits an 80-column
// terminal and says where the manual is.
TEST(LinkerHelpText, ShowsTheSynopsisAndEveryOption) {
  EXPECT_EQ(kHelp.substr(0, kHelp.find('\n') + 1), "usage: linker [options] file ... [-lname ...]\n");
  for (const char* option :
       {"-o name", "-b hex", "-c hex", "-d hex",  "-u hex", "-s hex",    "-x hex", "+c hex", "+d hex", "-t ",
        "-r ",     "-v ",    "-lname", "-f file", "--help", "--version", "CLIB80", "STKTOP", "$MEMRY", "linker(1)"}) {
    EXPECT_NE(kHelp.find(option), std::string::npos) << option;
  }
  std::istringstream lines(kHelp);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(kHelp.back(), '\n');
}

}  // namespace
