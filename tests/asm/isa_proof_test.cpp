// The instruction sets proven against an independent assembler: a source of
// every instruction form, one per line, assembled by zlas and linked as a
// bare image at 0, must equal byte for byte what Debian's z80asm makes of it
// (for the 8080, of the same program in Zilog mnemonics). z80asm's listing
// gives each line's address and bytes, so a difference names its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using testsupport::Bytes;
using testsupport::Sandbox;

std::string read_data(const std::string& name) {
  std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "data" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line that is neither blank, a comment nor a label alone makes bytes.
bool is_instruction(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] != ';' && line.back() != ':';
}

// One source line as z80asm listed it: "0005 dd 36 fd 07\t ld (ix-3),7".
struct Listed {
  uint16_t address = 0;
  Bytes bytes;
};

std::vector<Listed> read_listing(const std::string& listing) {
  std::vector<Listed> lines;
  for (const std::string& line : split_lines(listing)) {
    size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    Listed listed;
    std::istringstream fields(line.substr(0, tab));
    unsigned value = 0;
    fields >> std::hex >> value;
    listed.address = static_cast<uint16_t>(value);
    while (fields >> std::hex >> value) listed.bytes.push_back(static_cast<uint8_t>(value));
    lines.push_back(listed);
  }
  return lines;
}

std::string hex(const Bytes& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += (text.empty() ? "" : " ") + std::string(digits);
  }
  return text;
}

// Runs a command line through the shell, so that z80asm is found on PATH and
// the messages of every program show in a failure.
testsupport::RunResult run_shell(const Sandbox& sb, const std::string& command) {
  return sb.run("/bin/sh", {"-c", command + " 2>&1"});
}

struct Proof {
  const char* dialect;    // the directive that starts our source
  const char* ours;       // our source
  const char* reference;  // the same program for z80asm, line for line
  size_t forms;           // instruction lines in it
};

void PrintTo(const Proof& proof, std::ostream* out) { *out << proof.ours; }

class InstructionSetProof : public testing::TestWithParam<Proof> {};

TEST_P(InstructionSetProof, SameBytesAsZ80asm) {
  const Proof& proof = GetParam();
  Sandbox sb;
  std::string ours = read_data(proof.ours);
  std::string reference = read_data(proof.reference);
  std::vector<std::string> our_lines = split_lines(ours);
  std::vector<std::string> reference_lines = split_lines(reference);
  ASSERT_EQ(our_lines.size(), reference_lines.size()) << "the two sources must match line for line";

  sb.write("ours.asm", std::string(proof.dialect) + "\n" + ours);
  sb.write("reference.asm", reference);
  auto assembled = run_shell(sb, std::string(ZLAS_PATH) + " -o ours.o ours.asm");
  ASSERT_EQ(assembled.status, 0) << assembled.output;
  auto linked = run_shell(sb, std::string(LINKER_PATH) + " -o ours.bin ours.o");
  ASSERT_EQ(linked.status, 0) << linked.output;
  auto made = run_shell(sb, "z80asm --list=reference.lst -o reference.bin reference.asm");
  ASSERT_EQ(made.status, 0) << "z80asm (Debian package z80asm) is needed: " << made.output;
  ASSERT_EQ(made.output, "") << "z80asm reported problems";

  std::vector<Listed> listed = read_listing(testsupport::to_string(sb.read("reference.lst")));
  ASSERT_EQ(listed.size(), reference_lines.size()) << "z80asm listed another number of lines";
  Bytes image = sb.read("ours.bin");
  size_t forms = 0;
  for (size_t i = 0; i < listed.size(); ++i) {
    if (!is_instruction(reference_lines[i])) continue;
    ++forms;
    const Listed& line = listed[i];
    EXPECT_FALSE(line.bytes.empty()) << "z80asm made nothing of line " << i + 1 << ": " << reference_lines[i];
    size_t end = std::min(image.size(), line.address + line.bytes.size());
    Bytes got(image.begin() + std::min<size_t>(line.address, end), image.begin() + end);
    EXPECT_EQ(hex(got), hex(line.bytes)) << "line " << i + 1 << ":" << our_lines[i]
                                         << "   (z80asm:" << reference_lines[i] << ")";
  }
  EXPECT_EQ(forms, proof.forms);

  // The image as a whole: the linker rounds its size up to even with a 0.
  Bytes expected = sb.read("reference.bin");
  if (expected.size() % 2) expected.push_back(0);
  EXPECT_EQ(image.size(), expected.size());
  EXPECT_TRUE(image == expected) << "the images differ outside the listed lines";
}

INSTANTIATE_TEST_SUITE_P(Dialects, InstructionSetProof,
                         testing::Values(Proof{".Z80", "z80_forms.asm", "z80_forms.asm", 782},
                                         Proof{".8080", "i8080_forms.asm", "i8080_as_z80.asm", 257}),
                         [](const testing::TestParamInfo<Proof>& info) {
                           return info.index == 0 ? std::string("Z80") : std::string("I8080");
                         });

}  // namespace
