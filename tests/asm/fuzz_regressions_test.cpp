// Sources that the assembler's fuzz target found to crash it, kept in
// fuzz/regressions/assembler/. Each is assembled end to end in both dialects:
// the run ends by itself with status 0 or 1, and every message it prints has
// the file:line:column shape; the known ones print exactly what they must.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/asm/zlas_run.h"

namespace {

using testsupport::Sandbox;

const std::filesystem::path kRegressions =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz" / "regressions" / "assembler";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

zlastest::ZlasRun assemble_regression(const Sandbox& sb, const std::string& name, const std::string& dialect) {
  sb.write("t.asm", read_file(kRegressions / name));
  return zlastest::run_zlas(sb, {dialect, "-l", "t.asm"});
}

struct Known {
  const char* file;
  const char* dialect;
  const char* messages;
};

class AssemblerFuzzRegression : public testing::TestWithParam<Known> {};

// An operand left empty by a comma (" LD L," or " LD ,A") once made the
// operand's text from the end-of-line token, which points nowhere in the
// line: string_view::substr threw and the assembler died.
TEST_P(AssemblerFuzzRegression, ReportsTheEmptyOperand) {
  Sandbox sb;
  auto r = assemble_regression(sb, GetParam().file, GetParam().dialect);
  EXPECT_EQ(r.err, GetParam().messages);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(sb.exists("t.o"));
}

INSTANTIATE_TEST_SUITE_P(
    Found, AssemblerFuzzRegression,
    testing::Values(Known{"empty_last_operand.asm", "--z80", "t.asm:1:7: error: operand expected\n"},
                    Known{"empty_operands.asm", "--z80",
                          "t.asm:1:5: error: operand expected\nt.asm:2:10: error: operand expected\n"},
                    Known{"empty_operands.asm", "--8080",
                          "t.asm:1:2: error: 'LD' is a Z80 instruction; this source is in 8080 mode (.Z80 "
                          "switches)\nt.asm:2:10: error: operand expected\n"}),
    [](const testing::TestParamInfo<Known>& info) {
      std::string name = std::string(info.param.file) + info.param.dialect;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Every saved input, whatever it is: no crash, no hang, messages in shape.
TEST(AssemblerFuzzRegression, EverySavedInputEndsCleanly) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kRegressions))
    names.push_back(entry.path().filename().string());
  ASSERT_FALSE(names.empty()) << "no inputs in " << kRegressions;
  // A chain of expansions too deep to list whole says how many levels it leaves out.
  const std::regex message(R"((t\.asm:\d+:\d+: (error|warning|note): .*|note: \(\d+ more levels\)|  .*)?)");
  for (const std::string& name : names) {
    for (const char* dialect : {"--z80", "--8080"}) {
      SCOPED_TRACE(name + " " + dialect);
      Sandbox sb;
      auto r = assemble_regression(sb, name, dialect);
      EXPECT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status;
      std::istringstream lines(r.err);
      for (std::string line; std::getline(lines, line);) EXPECT_TRUE(std::regex_match(line, message)) << line;
    }
  }
}

}  // namespace
