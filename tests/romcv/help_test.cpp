// --help and --version: the two whole words the converter answers without
// converting, and the option strings that only look like them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "romcv/help.h"
#include "tests/romcv/fixture.h"
#include "z80link/version.h"

namespace romcv_test {
namespace {

const std::string kHelp = romcv::kHelpText;
const std::string kVersion = "romcv (z80link) " Z80LINK_VERSION "\n";

struct InfoCase {
  const char* name = "";
  std::vector<std::string> args = {};
  const std::string* output = nullptr;
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class InfoWord : public testing::TestWithParam<InfoCase> {};

// Nothing is opened or created, and no option before the word is carried out.
TEST_P(InfoWord, PrintsOnStandardOutputAndConvertsNothing) {
  Sandbox sb;
  write_prog(sb);
  RunResult r = sb.run_romcv(GetParam().args);
  EXPECT_EQ(r.output, *GetParam().output);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"prog.com", "prog.sym"}));
  EXPECT_EQ(sb.read("prog.com"), prog_image());
}

INSTANTIATE_TEST_SUITE_P(Words, InfoWord,
                         testing::Values(InfoCase{"help_alone", {"--help"}, &kHelp},
                                         InfoCase{"version_alone", {"--version"}, &kVersion},
                                         InfoCase{"help_after_the_names", {"prog.com", "out.hex", "--help"}, &kHelp},
                                         InfoCase{"version_after_options", {"-?", "prog.com", "--version"}, &kVersion},
                                         InfoCase{"help_after_x", {"-x", "--help"}, &kHelp},
                                         InfoCase{"first_of_the_two_decides", {"--version", "--help"}, &kVersion}),
                         [](const testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

// Any other word that begins with '-' or '.' is an option string.
struct OptionCase {
  const char* name = "";
  std::vector<std::string> args = {};
  std::string output = {};
  int status = 0;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class LookAlike : public testing::TestWithParam<OptionCase> {};

TEST_P(LookAlike, IsCarriedOutAsOptionLetters) {
  Sandbox sb;
  write_prog(sb);
  RunResult r = sb.run_romcv(GetParam().args);
  EXPECT_EQ(r.output, GetParam().output);
  EXPECT_EQ(r.status, GetParam().status);
  // Each run ends before the default output is made.
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"prog.com", "prog.sym"}));
}

INSTANTIATE_TEST_SUITE_P(Words, LookAlike,
                         testing::Values(
                             // h and e are no letters, x ends the run.
                             OptionCase{"hex", {"prog.com", "--hex"}, kInvalid + kInvalid, 0},
                             // h, e and p are no letters, l sets lower case, x ends the run.
                             OptionCase{"helpx", {"prog.com", "--helpx"}, kInvalid + kInvalid + kInvalid, 0},
                             OptionCase{"version_with_x",
                                        {"prog.com", "-versionx"},
                                        kInvalid + kInvalid + kInvalid + kInvalid + kInvalid + kInvalid,
                                        0},
                             // Options alone and no image: the usage line, status 1.
                             OptionCase{"capitals", {"--HELP"}, kInvalid + kInvalid + kInvalid + kUsage, 1},
                             OptionCase{"one_dash", {"-help"}, kInvalid + kInvalid + kInvalid + kUsage, 1},
                             OptionCase{"dot", {".-help"}, kInvalid + kInvalid + kInvalid + kUsage, 1}),
                         [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(RomcvHelpText, ShowsTheSynopsisAndEveryOption) {
  EXPECT_EQ(kHelp.substr(0, kHelp.find('\n') + 1), kUsage);
  for (const char* option : {"b<hex>", " l ", " s ", "t<name>", " x ", " . ", " ? ", "--help", "--version", ".hex",
                             ".sym", "first period", "romcv(1)"}) {
    EXPECT_NE(kHelp.find(option), std::string::npos) << option;
  }
  std::istringstream lines(kHelp);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace romcv_test
