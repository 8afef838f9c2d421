// The Z80 table on its own, through an emitter that writes down what it is
// told: the order of prefixes, displacements and values, the rejected
// operand combinations, and the values that must be known at once. The byte
// values of every form are proven against an independent assembler in
// z80_isa_proof_test.cpp.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "asm/characters.h"
#include "asm/isa.h"

namespace {

using zlas::Encoded;
using zlas::Operand;

// Writes each call as a word: "DD" for a byte, "n:5" for an imm8 of the
// expression "5", "d:+5" for a displacement, "error" for a message.
class RecordingEmitter : public zlas::Emitter {
 public:
  std::string calls;
  std::string messages;

  void byte(uint8_t b) override {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    add(hex);
  }
  void imm8(const Operand& op) override { add("n:" + op.text); }
  void imm16(const Operand& op) override { add("nn:" + op.text); }
  void disp8(const Operand& op) override { add("d:" + (op.has_expr ? op.text : "0")); }
  void rel8(const Operand& op) override { add("e:" + op.text); }
  int32_t constant(const Operand& op) override { return std::stoi(op.text); }
  void error(const std::string& message) override {
    add("error");
    messages += message;
  }

 private:
  void add(const std::string& word) { calls += (calls.empty() ? "" : " ") + word; }
};

// Classifies an operand as the core does: a register name, an expression, or
// either in parentheses; "(IX+5)" keeps "+5" as its displacement.
Operand operand(std::string text) {
  Operand op;
  std::string inner = text;
  if (text.size() > 2 && text.front() == '(' && text.back() == ')') {
    op.paren = true;
    inner = text.substr(1, text.size() - 2);
  }
  if ((inner.rfind("IX", 0) == 0 || inner.rfind("IY", 0) == 0) && inner.size() > 2 &&
      (inner[2] == '+' || inner[2] == '-')) {
    op.reg = zlas::register_spelling_z80(inner.substr(0, 2));
    op.has_expr = true;
    op.text = inner.substr(2);
    return op;
  }
  if (zlas::is_register_name_z80(inner)) {
    op.reg = zlas::register_spelling_z80(inner);
  } else {
    op.has_expr = true;
    op.expr = 0;
  }
  op.text = inner;
  return op;
}

std::vector<Operand> operands(const std::string& list) {
  std::vector<Operand> result;
  size_t start = 0;
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    result.push_back(operand(list.substr(start, comma - start)));
    start = comma + 1;
  }
  return result;
}

struct Case {
  const char* mnemonic;
  const char* operands;
  const char* calls;  // what the emitter must see
};

std::string encode(const Case& c, RecordingEmitter& emitter) {
  Encoded result = zlas::encode_z80(c.mnemonic, operands(c.operands), emitter);
  EXPECT_EQ(result, Encoded::Ok);
  return emitter.calls;
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.mnemonic) + "_" + info.param.operands;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name + "_" + std::to_string(info.index);
}

class Z80Layout : public testing::TestWithParam<Case> {};

TEST_P(Z80Layout, EmitsInOrder) {
  RecordingEmitter emitter;
  EXPECT_EQ(encode(GetParam(), emitter), GetParam().calls);
  EXPECT_EQ(emitter.messages, "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Forms, Z80Layout,
    testing::Values(
        // The indexed CB group: prefix, CB, displacement, then the opcode.
        Case{"BIT", "3,(IX-2)", "DD CB d:-2 5E"},
        Case{"SET", "7,(IY+127)", "FD CB d:+127 FE"},
        Case{"RLC", "(IX+1)", "DD CB d:+1 06"},
        Case{"SLL", "(IY-1)", "FD CB d:-1 36"},
        Case{"SLI", "B", "CB 30"},
        // Displacement before the immediate.
        Case{"LD", "(IX+5),7", "DD 36 d:+5 n:7"},
        Case{"LD", "(IY-128),A", "FD 77 d:-128"},
        // (IX) alone is (IX+0).
        Case{"LD", "A,(IX)", "DD 7E d:0"},
        Case{"INC", "(IY)", "FD 34 d:0"},
        Case{"JP", "(IX)", "DD E9"},
        Case{"JP", "(HL)", "E9"},
        // Short forms win over the ED forms the same operands fit.
        Case{"LD", "HL,(1234)", "2A nn:1234"},
        Case{"LD", "(1234),HL", "22 nn:1234"},
        Case{"LD", "SP,(1234)", "ED 7B nn:1234"},
        Case{"LD", "(1234),BC", "ED 43 nn:1234"},
        Case{"LD", "IY,(1234)", "FD 2A nn:1234"},
        // The accumulator named or not.
        Case{"AND", "A,B", "A0"},
        Case{"AND", "B", "A0"},
        Case{"ADC", "A,(IX+3)", "DD 8E d:+3"},
        Case{"SUB", "A", "97"},
        Case{"CP", "A,0", "FE n:0"},
        // C as a register and as a condition.
        Case{"JP", "C,100", "DA nn:100"},
        Case{"JR", "C,100", "38 e:100"},
        Case{"RET", "C", "D8"},
        Case{"LD", "C,C", "49"},
        Case{"OUT", "(C),C", "ED 49"},
        Case{"IN", "C,(C)", "ED 48"},
        Case{"IN", "A,(12)", "DB n:12"},
        Case{"OUT", "(12),A", "D3 n:12"},
        Case{"IN", "F,(C)", "ED 70"},
        Case{"OUT", "(C),0", "ED 71"},
        // Index halves; z80asm takes neither INC/DEC of a half nor LD A,half,
        // and it swaps H and L of the halves in the arithmetic group.
        Case{"LD", "A,IXH", "DD 7C"},
        Case{"INC", "IYL", "FD 2C"},
        Case{"SUB", "IXH", "DD 94"},
        Case{"CP", "A,IYL", "FD BD"},
        Case{"LD", "IXH,IXL", "DD 65"},
        Case{"LD", "B,IYL", "FD 45"},
        Case{"LD", "IYH,255", "FD 26 n:255"},
        Case{"ADD", "A,IXL", "DD 85"},
        Case{"XOR", "IYH", "FD AC"},
        Case{"DEC", "IXH", "DD 25"},
        // Index pairs.
        Case{"ADD", "IX,IX", "DD 29"},
        Case{"ADD", "IY,SP", "FD 39"},
        Case{"EX", "(SP),IY", "FD E3"},
        Case{"PUSH", "AF", "F5"},
        Case{"POP", "IX", "DD E1"},
        Case{"EX", "AF,AF'", "08"},
        // Values known at once.
        Case{"RST", "56", "FF"},
        Case{"RST", "0", "C7"},
        Case{"IM", "0", "ED 46"},
        Case{"IM", "1", "ED 56"},
        Case{"IM", "2", "ED 5E"},
        Case{"BIT", "0,A", "CB 47"},
        Case{"RES", "6,(HL)", "CB B6"}),
    case_name);
// clang-format on

// Operands that fit no form: one message, nothing emitted.
class Z80Rejects : public testing::TestWithParam<Case> {};

TEST_P(Z80Rejects, ReportsAndEmitsNothing) {
  RecordingEmitter emitter;
  EXPECT_EQ(encode(GetParam(), emitter), "error");
  EXPECT_NE(emitter.messages.find(GetParam().calls), std::string::npos) << emitter.messages;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Operands, Z80Rejects,
    testing::Values(
        Case{"LD", "H,IXL", "LD"},          // H beside an index half
        Case{"LD", "IXH,IYL", "LD"},        // IX beside IY
        Case{"LD", "IXH,(IX+1)", "LD"},     // a half beside an indexed operand
        Case{"ADD", "IX,IY", "ADD"},
        Case{"ADD", "IX,HL", "ADD"},
        Case{"ADD", "HL,IX", "ADD"},
        Case{"LD", "(HL),(HL)", "LD"},
        Case{"LD", "(BC),B", "LD"},
        Case{"JP", "(IX+2)", "JP"},
        Case{"JR", "PO,100", "JR"},         // JR has four conditions only
        Case{"PUSH", "SP", "PUSH"},
        Case{"POP", "A", "POP"},
        Case{"EX", "HL,DE", "EX"},
        Case{"IN", "B,(12)", "IN"},
        Case{"OUT", "(12),B", "OUT"},
        Case{"BIT", "1,IXH", "BIT"},
        Case{"INC", "AF", "INC"},
        Case{"RLC", "IX", "RLC"},
        Case{"LD", "A", "LD"},              // one operand short
        Case{"NOP", "A", "NOP"},            // one too many
        Case{"JP", "", "JP"},
        Case{"LD", "A,B,C", "LD"}),
    case_name);
// clang-format on

// A value the instruction cannot take: reported, and the instruction keeps
// its size so that both passes agree.
class Z80BadConstant : public testing::TestWithParam<Case> {};

TEST_P(Z80BadConstant, ReportsAndKeepsTheSize) {
  RecordingEmitter emitter;
  EXPECT_EQ(encode(GetParam(), emitter), GetParam().calls);
  EXPECT_NE(emitter.messages, "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Values, Z80BadConstant,
    testing::Values(
        Case{"RST", "1", "error C7"},
        Case{"RST", "64", "error C7"},
        Case{"RST", "-8", "error C7"},
        Case{"IM", "3", "error ED 46"},
        Case{"BIT", "8,A", "error CB 47"},
        Case{"SET", "-1,(IX+1)", "error DD CB d:+1 C6"},
        Case{"OUT", "(C),1", "error ED 71"}),
    case_name);
// clang-format on

TEST(Z80Names, RegistersAndConditionsOnly) {
  for (const char* name : {"A",  "B",  "C",  "D",   "E",   "H",   "L",   "I",  "R", "F",  "AF", "AF'", "BC", "DE", "HL",
                           "SP", "IX", "IY", "IXH", "IXL", "IYH", "IYL", "NZ", "Z", "NC", "PO", "PE",  "P",  "M"})
    EXPECT_TRUE(zlas::is_register_name_z80(name)) << name;
  for (const char* name : {"", "a", "PSW", "X", "IZ", "HLX", "AF''", "LOOP", "NOP"})
    EXPECT_FALSE(zlas::is_register_name_z80(name)) << name;
}

TEST(Z80Names, MnemonicsOfThisDialectOnly) {
  for (const char* name : {"LD", "LDIR", "DJNZ", "EXX", "IM", "RST", "OTDR", "SLL", "RETN"})
    EXPECT_TRUE(zlas::is_mnemonic_z80(name)) << name;
  for (const char* name : {"MOV", "MVI", "LXI", "JMP", "ld", "", "DB", "EQU", "LDX"})
    EXPECT_FALSE(zlas::is_mnemonic_z80(name)) << name;
}

TEST(Z80Names, UnknownMnemonicEmitsNothing) {
  RecordingEmitter emitter;
  EXPECT_EQ(zlas::encode_z80("MOV", operands("A,B"), emitter), Encoded::NotInstruction);
  EXPECT_EQ(emitter.calls, "");
}

// The core's way: the mnemonic's place in the table of the dialect found
// once, by its hash, and the instruction assembled from that place.
TEST(Z80Names, AssemblesFromThePlaceFoundOnce) {
  const auto place = [](zlas::Dialect d, std::string_view m) {
    return zlas::find_instruction(d, m, zlas::chars::name_hash(m));
  };
  EXPECT_EQ(place(zlas::Dialect::Z80, "MOV"), -1);
  EXPECT_EQ(place(zlas::Dialect::Z80, "ld"), -1);
  EXPECT_EQ(place(zlas::Dialect::I8080, "LD"), -1);
  ASSERT_GE(place(zlas::Dialect::I8080, "MOV"), 0);
  const int ld = place(zlas::Dialect::Z80, "LD");
  ASSERT_GE(ld, 0);
  const struct {
    const char* operands;
    const char* calls;
  } cases[] = {
      {"A,(IX+5)", "DD 7E d:+5"}, {"IXH,B", "DD 60"}, {"H,IXL", "error"},
      {"(HL),7", "36 n:7"},       {"SP,IY", "FD F9"}, {"A,B,C", "error"},
  };
  // Twice over: the second time the row each form fitted is remembered.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      RecordingEmitter emitter;
      zlas::encode(zlas::Dialect::Z80, ld, operands(c.operands), emitter);
      EXPECT_EQ(emitter.calls, c.calls) << c.operands << " round " << round;
    }
  }
  RecordingEmitter emitter;
  zlas::encode(zlas::Dialect::I8080, place(zlas::Dialect::I8080, "MOV"), operands("A,B"), emitter);
  EXPECT_EQ(emitter.calls, "78");
}

}  // namespace
