// The 8080 instruction table in Intel mnemonics.
//
// Each row is one instruction: its mnemonic, the shapes of its operands and
// its opcode; a register or register pair operand is a field of the opcode
// at a fixed shift. In this dialect parentheses only group: (5+3) is an
// expression like any other.
#include <array>
#include <string>

#include "asm/characters.h"
#include "asm/isa.h"

namespace zlas {
namespace {

// What a row accepts in one operand place, and so what the operand turns into. The register and
// pair shapes yield a small code that is ORed into the opcode, Imm8 and Imm16 are written after
// the opcode, and Restart is worked out on its own path in encode_8080. None ends the operand
// list: in the first place it means no operands, in the second it means one.
enum class Shape : uint8_t {
  None,
  Reg,      // B C D E H L M A: field 0..7
  Pair,     // B D H SP: field 0..3
  PairBD,   // B D, for LDAX and STAX
  PairPsw,  // B D H PSW, for PUSH and POP
  Imm8,
  Imm16,
  Restart,  // 0..7 (or 0, 8, ..., 38H)
};

// The opcode is stored with its register fields at 0, because encoding ORs the codes in and could
// not clear a bit already set. MOV is 40H with shifts 3 and 0, so MOV B,M becomes 40H | 0 << 3 | 6
// = 46H.
struct Form {
  Shape shape[2];
  uint8_t opcode;
  uint8_t shift[2];  // where each register field goes in the opcode
};

using S = Shape;

// A row's position in kTable is the instruction number that find_instruction_8080 hands out and
// encode_8080 takes back.
struct Instruction {
  std::string_view mnemonic;
  Form form;
};

// clang-format off
constexpr std::array<Instruction, 78> kTable{{
    {"MOV", {{S::Reg, S::Reg}, 0x40, {3, 0}}},       {"MVI", {{S::Reg, S::Imm8}, 0x06, {3, 0}}},
    {"LXI", {{S::Pair, S::Imm16}, 0x01, {4, 0}}},    {"LDA", {{S::Imm16, S::None}, 0x3A, {0, 0}}},
    {"STA", {{S::Imm16, S::None}, 0x32, {0, 0}}},    {"LHLD", {{S::Imm16, S::None}, 0x2A, {0, 0}}},
    {"SHLD", {{S::Imm16, S::None}, 0x22, {0, 0}}},   {"LDAX", {{S::PairBD, S::None}, 0x0A, {4, 0}}},
    {"STAX", {{S::PairBD, S::None}, 0x02, {4, 0}}},  {"XCHG", {{S::None, S::None}, 0xEB, {0, 0}}},
    {"XTHL", {{S::None, S::None}, 0xE3, {0, 0}}},    {"SPHL", {{S::None, S::None}, 0xF9, {0, 0}}},
    {"PCHL", {{S::None, S::None}, 0xE9, {0, 0}}},    {"ADD", {{S::Reg, S::None}, 0x80, {0, 0}}},
    {"ADC", {{S::Reg, S::None}, 0x88, {0, 0}}},      {"SUB", {{S::Reg, S::None}, 0x90, {0, 0}}},
    {"SBB", {{S::Reg, S::None}, 0x98, {0, 0}}},      {"ANA", {{S::Reg, S::None}, 0xA0, {0, 0}}},
    {"XRA", {{S::Reg, S::None}, 0xA8, {0, 0}}},      {"ORA", {{S::Reg, S::None}, 0xB0, {0, 0}}},
    {"CMP", {{S::Reg, S::None}, 0xB8, {0, 0}}},      {"ADI", {{S::Imm8, S::None}, 0xC6, {0, 0}}},
    {"ACI", {{S::Imm8, S::None}, 0xCE, {0, 0}}},     {"SUI", {{S::Imm8, S::None}, 0xD6, {0, 0}}},
    {"SBI", {{S::Imm8, S::None}, 0xDE, {0, 0}}},     {"ANI", {{S::Imm8, S::None}, 0xE6, {0, 0}}},
    {"XRI", {{S::Imm8, S::None}, 0xEE, {0, 0}}},     {"ORI", {{S::Imm8, S::None}, 0xF6, {0, 0}}},
    {"CPI", {{S::Imm8, S::None}, 0xFE, {0, 0}}},     {"INR", {{S::Reg, S::None}, 0x04, {3, 0}}},
    {"DCR", {{S::Reg, S::None}, 0x05, {3, 0}}},      {"INX", {{S::Pair, S::None}, 0x03, {4, 0}}},
    {"DCX", {{S::Pair, S::None}, 0x0B, {4, 0}}},     {"DAD", {{S::Pair, S::None}, 0x09, {4, 0}}},
    {"DAA", {{S::None, S::None}, 0x27, {0, 0}}},     {"CMA", {{S::None, S::None}, 0x2F, {0, 0}}},
    {"STC", {{S::None, S::None}, 0x37, {0, 0}}},     {"CMC", {{S::None, S::None}, 0x3F, {0, 0}}},
    {"RLC", {{S::None, S::None}, 0x07, {0, 0}}},     {"RRC", {{S::None, S::None}, 0x0F, {0, 0}}},
    {"RAL", {{S::None, S::None}, 0x17, {0, 0}}},     {"RAR", {{S::None, S::None}, 0x1F, {0, 0}}},
    {"JMP", {{S::Imm16, S::None}, 0xC3, {0, 0}}},    {"JNZ", {{S::Imm16, S::None}, 0xC2, {0, 0}}},
    {"JZ", {{S::Imm16, S::None}, 0xCA, {0, 0}}},     {"JNC", {{S::Imm16, S::None}, 0xD2, {0, 0}}},
    {"JC", {{S::Imm16, S::None}, 0xDA, {0, 0}}},     {"JPO", {{S::Imm16, S::None}, 0xE2, {0, 0}}},
    {"JPE", {{S::Imm16, S::None}, 0xEA, {0, 0}}},    {"JP", {{S::Imm16, S::None}, 0xF2, {0, 0}}},
    {"JM", {{S::Imm16, S::None}, 0xFA, {0, 0}}},     {"CALL", {{S::Imm16, S::None}, 0xCD, {0, 0}}},
    {"CNZ", {{S::Imm16, S::None}, 0xC4, {0, 0}}},    {"CZ", {{S::Imm16, S::None}, 0xCC, {0, 0}}},
    {"CNC", {{S::Imm16, S::None}, 0xD4, {0, 0}}},    {"CC", {{S::Imm16, S::None}, 0xDC, {0, 0}}},
    {"CPO", {{S::Imm16, S::None}, 0xE4, {0, 0}}},    {"CPE", {{S::Imm16, S::None}, 0xEC, {0, 0}}},
    {"CP", {{S::Imm16, S::None}, 0xF4, {0, 0}}},     {"CM", {{S::Imm16, S::None}, 0xFC, {0, 0}}},
    {"RET", {{S::None, S::None}, 0xC9, {0, 0}}},     {"RNZ", {{S::None, S::None}, 0xC0, {0, 0}}},
    {"RZ", {{S::None, S::None}, 0xC8, {0, 0}}},      {"RNC", {{S::None, S::None}, 0xD0, {0, 0}}},
    {"RC", {{S::None, S::None}, 0xD8, {0, 0}}},      {"RPO", {{S::None, S::None}, 0xE0, {0, 0}}},
    {"RPE", {{S::None, S::None}, 0xE8, {0, 0}}},     {"RP", {{S::None, S::None}, 0xF0, {0, 0}}},
    {"RM", {{S::None, S::None}, 0xF8, {0, 0}}},      {"RST", {{S::Restart, S::None}, 0xC7, {3, 0}}},
    {"PUSH", {{S::PairPsw, S::None}, 0xC5, {4, 0}}}, {"POP", {{S::PairPsw, S::None}, 0xC1, {4, 0}}},
    {"IN", {{S::Imm8, S::None}, 0xDB, {0, 0}}},      {"OUT", {{S::Imm8, S::None}, 0xD3, {0, 0}}},
    {"EI", {{S::None, S::None}, 0xFB, {0, 0}}},      {"DI", {{S::None, S::None}, 0xF3, {0, 0}}},
    {"HLT", {{S::None, S::None}, 0x76, {0, 0}}},     {"NOP", {{S::None, S::None}, 0x00, {0, 0}}},
}};
// clang-format on

constexpr auto kIndex = chars::WordIndex<256>::of(kTable, [](const Instruction& i) { return i.mnemonic; });

// The place of `mnemonic` (upper case, of hash `hash`) in the table, or -1.
int find_place(std::string_view mnemonic, uint32_t hash) {
  // The hash finds the candidates and the spelling decides, so two words with the same hash are
  // not confused. `hash` must be chars::name_hash of the same spelling.
  return kIndex.find(hash, [mnemonic](size_t place) { return kTable[place].mnemonic == mnemonic; });
}

// The row of `mnemonic` (upper case), or none.
const Form* find_form(std::string_view mnemonic) {
  const int k = find_place(mnemonic, chars::name_hash(mnemonic));
  // The pointer leads into the constant table, so it stays valid for the whole run.
  return k < 0 ? nullptr : &kTable[static_cast<size_t>(k)].form;
}

// A register's code (upper case), or -1.
int register_code(std::string_view r) {
  // This also keeps r[0] from being read on an empty name, and sends SP and PSW away as no single
  // register.
  if (r.size() != 1) return -1;
  switch (r[0]) {
    case 'B': return 0;
    case 'C': return 1;
    case 'D': return 2;
    case 'E': return 3;
    case 'H': return 4;
    case 'L': return 5;
    // M is the memory byte at HL; it takes code 6, which is why A is 7.
    case 'M': return 6;
    case 'A': return 7;
    default: return -1;
  }
}

// A pair goes by its first register. Code 3 depends on the instruction: SP for LXI, INX, DCX and
// DAD, PSW for PUSH and POP, so PUSH PSW is C5H | 3 << 4 = F5H.
int pair_code(std::string_view r, Shape shape) {
  if (r == "B") return 0;
  if (r == "D") return 1;
  if (r == "H" && shape != Shape::PairBD) return 2;
  if (r == "SP" && shape == Shape::Pair) return 3;
  if (r == "PSW" && shape == Shape::PairPsw) return 3;
  return -1;
}

// Parentheses are not looked at, so (5+3) passes; encode_8080 refuses them itself where a register
// is wanted.
bool is_expression(const Operand& op) { return op.reg.empty() && op.has_expr; }

// A register written as its number (CMP 0, MVI 1,1AH, LXI 2,0), as the
// system assemblers take it: 0 to 7 for a register, 0, 2, 4 or 6 for a
// pair (6 is SP or PSW, by the instruction).
int register_value_code(const Operand& op, Shape shape, Emitter& emitter) {
  if (!is_expression(op)) return -1;
  const int32_t v = emitter.register_number(op);
  // An out-of-range number becomes -1, which encode_8080 reports like any other misfit.
  if (shape == Shape::Reg) return v >= 0 && v <= 7 ? v : -1;
  if (v < 0 || v > 6 || v % 2 != 0) return -1;
  // Only B and D fit here. Letting 4 through would turn LDAX from 0AH into 2AH, which is LHLD.
  if (shape == Shape::PairBD && v > 2) return -1;
  // A pair is written as its first register's number, twice the pair code: the 2 in LXI 2,0 means
  // D, gives 1, and makes the opcode 11H.
  return v / 2;
}

// Each phrase completes the "must be ..." message in encode_8080.
const char* shape_name(Shape s) {
  switch (s) {
    case Shape::Reg: return "a register (B, C, D, E, H, L, M or A)";
    case Shape::Pair: return "a register pair (B, D, H or SP)";
    case Shape::PairBD: return "register pair B or D";
    case Shape::PairPsw: return "a register pair (B, D, H or PSW)";
    case Shape::Imm8:
    case Shape::Imm16:
    case Shape::Restart: return "a value";
    case Shape::None: break;
  }
  return "nothing";
}

}  // namespace

// The result views the table's own literal, not the caller's text, so it outlives `name`; it is
// empty when the name is no register.
std::string_view register_spelling_8080(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kNames{"A", "B", "C", "D", "E", "H", "L", "M", "SP", "PSW"};
  if (name.empty() || name.size() > 3) return {};
  for (const std::string_view n : kNames)
    if (chars::same_word(n, name)) return n;
  return {};
}

// The second comparison demands the table's exact spelling, so a name that same_word accepts in
// another form is refused.
bool is_register_name_8080(std::string_view name) {
  const std::string_view n = register_spelling_8080(name);
  return !n.empty() && n == name;
}

bool is_mnemonic_8080(std::string_view mnemonic) { return find_form(mnemonic) != nullptr; }

// The number a register or mnemonic stands for when used as a value; `value` is left alone when
// the result is false. Registers give the numbers register_value_code reads back: D gives 2, which
// is register D, or pair code 1 after halving.
bool name_value_8080(std::string_view name, uint16_t& value) {
  const int r = register_code(name);
  if (r >= 0 || name == "SP" || name == "PSW") {
    // Only SP and PSW get here without a register code; 6 halves to pair code 3.
    value = static_cast<uint16_t>(r >= 0 ? r : 6);
    return true;
  }
  const Form* f = find_form(name);
  if (!f) return false;
  // The fields are still 0 in this opcode, so MVI gives 06H, the same as MVI B.
  value = f->shape[0] == Shape::Restart ? 0xC7 : f->opcode;
  return true;
}

// A caller that keeps this number can encode by it without a second lookup.
int find_instruction_8080(std::string_view mnemonic, uint32_t hash) { return find_place(mnemonic, hash); }

// Ok says only that the mnemonic was known; wrong operands are reported through the emitter and
// still return Ok.
Encoded encode_8080(std::string_view mnemonic, std::span<const Operand> operands, Emitter& emitter) {
  const int instruction = find_place(mnemonic, chars::name_hash(mnemonic));
  if (instruction < 0) return Encoded::NotInstruction;
  encode_8080(instruction, operands, emitter);
  return Encoded::Ok;
}

// `instruction` must be a place found earlier, not -1, since it indexes the table unchecked.
// Operands are matched to their shapes before the opcode is written, so a misfit puts out no
// opcode byte.
void encode_8080(int instruction, std::span<const Operand> operands, Emitter& emitter) {
  const Form& f = kTable[static_cast<size_t>(instruction)].form;
  const size_t wanted = f.shape[0] == Shape::None ? 0 : f.shape[1] == Shape::None ? 1 : 2;
  const std::string_view name = kTable[static_cast<size_t>(instruction)].mnemonic;
  // The loops below index `operands` up to `wanted`, so a wrong count must stop here.
  if (operands.size() != wanted) {
    emitter.error(std::string(name) + " takes " +
                  (wanted == 0   ? "no operands"
                   : wanted == 1 ? "one operand"
                                 : "two operands"));
    return;
  }
  uint8_t opcode = f.opcode;
  for (size_t i = 0; i < wanted; ++i) {
    const Operand& op = operands[i];
    const Shape s = f.shape[i];
    // Stays -1 unless the operand fits its shape.
    int code = -1;
    // A named register is looked up by name, a bare expression by its number; either one in
    // parentheses is refused.
    if (s == Shape::Reg)
      code = op.paren ? -1 : op.reg.empty() ? register_value_code(op, s, emitter) : register_code(op.reg);
    else if (s == Shape::Pair || s == Shape::PairBD || s == Shape::PairPsw)
      code = op.paren ? -1 : op.reg.empty() ? register_value_code(op, s, emitter) : pair_code(op.reg, s);
    else if (is_expression(op))
      code = 0;
    if (code < 0) {
      emitter.error(std::string(name) + " operand " + std::to_string(i + 1) + " must be " + shape_name(s) + ", not '" +
                    op.text + "'");
      return;
    }
    // An immediate has code 0 and changes nothing: MVI A,5 gives 06H | 7 << 3 = 3EH, and the 5
    // follows later.
    opcode = static_cast<uint8_t>(opcode | (code << f.shift[i]));
  }
  // MOV M,M would come out as 40H | 6 << 3 | 6 = 76H, the opcode of HLT. Testing the row's own
  // opcode lets HLT itself through.
  if (f.opcode == 0x40 && opcode == 0x76) {
    emitter.error("MOV M,M is no instruction");
    return;
  }
  // The number is part of the opcode, so its value is needed now.
  if (f.shape[0] == Shape::Restart) {
    const int32_t n = emitter.constant(operands[0]);
    // Up to 7 the number is the vector itself; above that it must be a multiple of 8 no higher
    // than 38H. So 3 and 18H both give 3, while 12 gives -1; a negative number passes through and
    // fails the next test.
    const int32_t vector = n <= 7 ? n : (n % 8 == 0 && n <= 0x38 ? n / 8 : -1);
    if (vector < 0) {
      emitter.error("RST needs 0 to 7 (or an address 0, 8H, ..., 38H), not " + std::to_string(n));
      return;
    }
    // Vector 3 gives C7H | 18H = DFH.
    emitter.byte(static_cast<uint8_t>(0xC7 | (vector << 3)));
    return;
  }
  // The opcode goes first and the immediate, if the row has one, follows it.
  emitter.byte(opcode);
  for (size_t i = 0; i < wanted; ++i) {
    if (f.shape[i] == Shape::Imm8) emitter.imm8(operands[i]);
    if (f.shape[i] == Shape::Imm16) emitter.imm16(operands[i]);
  }
}

}  // namespace zlas
