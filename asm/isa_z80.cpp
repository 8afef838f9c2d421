// The Z80 instruction table in Zilog mnemonics.
//
// Every instruction form is one row: the mnemonic, the shapes of its
// operands, the prefix and the opcode, and where each operand's field goes
// in the opcode. Encoding an instruction is finding the first row whose
// shapes the operands fit and writing that row out.
//
// Besides the documented set the table knows the widely used undocumented
// forms: the index halves IXH, IXL, IYH, IYL wherever H and L go in a
// register-to-register load, an immediate load, the 8-bit arithmetic and
// INC/DEC; SLL (also spelt SLI); IN F,(C) and OUT (C),0.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "asm/characters.h"
#include "asm/isa.h"

namespace zlas {
namespace {

// The shape an operand must have to fit a row.
// clang-format off
enum class Shape : uint8_t {
  None,    // no operand
  A, F, I, R, HL, DE, SP, AF, AFAlt,  // that register exactly
  AtC, AtBC, AtDE, AtHL, AtSP,        // (C) (BC) (DE) (HL) (SP)
  R8,      // B C D E H L A: field 0..7
  R8X,     // R8, or an index half (the instruction takes the index prefix)
  Pair,    // BC DE HL SP: field 0..3
  PairAF,  // BC DE HL AF, for PUSH and POP
  PairX,   // BC DE SP and the index register of the instruction, for ADD IX,pp
  Index,   // IX IY: the instruction takes its prefix
  AtIndex, // (IX) (IY) with no displacement, for JP
  Indexed, // (IX+d) (IY+d); (IX) is (IX+0)
  Cond,    // NZ Z NC C PO PE P M: field 0..7
  CondJR,  // NZ Z NC C: field 0..3
  Imm8,    // expression: a byte
  Imm16,   // expression: a word
  Rel,     // expression: the target of a relative jump
  Mem,     // (expression): a memory address
  Port,    // (expression): an I/O port
  Bit,     // expression known now: 0..7
  Mode,    // expression known now: interrupt mode 0, 1 or 2
  Restart, // expression known now: 0, 8H, ..., 38H
  Zero,    // expression known now: 0, for OUT (C),0
};
// clang-format on

struct Form {
  std::string_view mnemonic;
  Shape shape[2];
  uint8_t prefix;    // 0, 0xCB or 0xED; the index prefix comes from the operands
  uint8_t opcode;    // with the operand fields still 0
  uint8_t shift[2];  // where each operand's field goes in the opcode
};

using S = Shape;

// The eight-bit arithmetic group: with and without the accumulator named.
// clang-format off
#define ALU(m, k)                                                \
  {m, {S::A, S::R8X}, 0, 0x80 | (k) << 3, {0, 0}},               \
  {m, {S::A, S::AtHL}, 0, 0x86 | (k) << 3, {0, 0}},              \
  {m, {S::A, S::Indexed}, 0, 0x86 | (k) << 3, {0, 0}},           \
  {m, {S::A, S::Imm8}, 0, 0xC6 | (k) << 3, {0, 0}},              \
  {m, {S::R8X, S::None}, 0, 0x80 | (k) << 3, {0, 0}},            \
  {m, {S::AtHL, S::None}, 0, 0x86 | (k) << 3, {0, 0}},           \
  {m, {S::Indexed, S::None}, 0, 0x86 | (k) << 3, {0, 0}},        \
  {m, {S::Imm8, S::None}, 0, 0xC6 | (k) << 3, {0, 0}}

// Rotates and shifts of the CB group.
#define SHIFT(m, k)                                     \
  {m, {S::R8, S::None}, 0xCB, (k) << 3, {0, 0}},        \
  {m, {S::AtHL, S::None}, 0xCB, 0x06 | (k) << 3, {0, 0}}, \
  {m, {S::Indexed, S::None}, 0xCB, 0x06 | (k) << 3, {0, 0}}

// BIT, RES, SET.
#define BITOP(m, base)                                   \
  {m, {S::Bit, S::R8}, 0xCB, base, {3, 0}},              \
  {m, {S::Bit, S::AtHL}, 0xCB, (base) | 0x06, {3, 0}},   \
  {m, {S::Bit, S::Indexed}, 0xCB, (base) | 0x06, {3, 0}}

// Instructions without operands.
#define BARE(m, pre, op) {m, {S::None, S::None}, pre, op, {0, 0}}
// clang-format on

// Rows of one mnemonic stand together; within them the first fit wins, so a
// short form comes before a longer one that the same operands would also fit.
const Form kForms[] = {
    // Eight-bit loads.
    {"LD", {S::R8X, S::R8X}, 0, 0x40, {3, 0}},
    {"LD", {S::R8X, S::Imm8}, 0, 0x06, {3, 0}},
    {"LD", {S::R8, S::AtHL}, 0, 0x46, {3, 0}},
    {"LD", {S::R8, S::Indexed}, 0, 0x46, {3, 0}},
    {"LD", {S::AtHL, S::R8}, 0, 0x70, {0, 0}},
    {"LD", {S::Indexed, S::R8}, 0, 0x70, {0, 0}},
    {"LD", {S::AtHL, S::Imm8}, 0, 0x36, {0, 0}},
    {"LD", {S::Indexed, S::Imm8}, 0, 0x36, {0, 0}},
    {"LD", {S::A, S::AtBC}, 0, 0x0A, {0, 0}},
    {"LD", {S::A, S::AtDE}, 0, 0x1A, {0, 0}},
    {"LD", {S::A, S::Mem}, 0, 0x3A, {0, 0}},
    {"LD", {S::AtBC, S::A}, 0, 0x02, {0, 0}},
    {"LD", {S::AtDE, S::A}, 0, 0x12, {0, 0}},
    {"LD", {S::Mem, S::A}, 0, 0x32, {0, 0}},
    {"LD", {S::A, S::I}, 0xED, 0x57, {0, 0}},
    {"LD", {S::A, S::R}, 0xED, 0x5F, {0, 0}},
    {"LD", {S::I, S::A}, 0xED, 0x47, {0, 0}},
    {"LD", {S::R, S::A}, 0xED, 0x4F, {0, 0}},
    // Sixteen-bit loads.
    {"LD", {S::Pair, S::Imm16}, 0, 0x01, {4, 0}},
    {"LD", {S::Index, S::Imm16}, 0, 0x21, {0, 0}},
    {"LD", {S::HL, S::Mem}, 0, 0x2A, {0, 0}},
    {"LD", {S::Index, S::Mem}, 0, 0x2A, {0, 0}},
    {"LD", {S::Pair, S::Mem}, 0xED, 0x4B, {4, 0}},
    {"LD", {S::Mem, S::HL}, 0, 0x22, {0, 0}},
    {"LD", {S::Mem, S::Index}, 0, 0x22, {0, 0}},
    {"LD", {S::Mem, S::Pair}, 0xED, 0x43, {0, 4}},
    {"LD", {S::SP, S::HL}, 0, 0xF9, {0, 0}},
    {"LD", {S::SP, S::Index}, 0, 0xF9, {0, 0}},
    {"PUSH", {S::PairAF, S::None}, 0, 0xC5, {4, 0}},
    {"PUSH", {S::Index, S::None}, 0, 0xE5, {0, 0}},
    {"POP", {S::PairAF, S::None}, 0, 0xC1, {4, 0}},
    {"POP", {S::Index, S::None}, 0, 0xE1, {0, 0}},
    // Exchange, block transfer and search.
    {"EX", {S::DE, S::HL}, 0, 0xEB, {0, 0}},
    {"EX", {S::AF, S::AFAlt}, 0, 0x08, {0, 0}},
    {"EX", {S::AtSP, S::HL}, 0, 0xE3, {0, 0}},
    {"EX", {S::AtSP, S::Index}, 0, 0xE3, {0, 0}},
    BARE("EXX", 0, 0xD9),
    BARE("LDI", 0xED, 0xA0),
    BARE("LDIR", 0xED, 0xB0),
    BARE("LDD", 0xED, 0xA8),
    BARE("LDDR", 0xED, 0xB8),
    BARE("CPI", 0xED, 0xA1),
    BARE("CPIR", 0xED, 0xB1),
    BARE("CPD", 0xED, 0xA9),
    BARE("CPDR", 0xED, 0xB9),
    // Eight-bit arithmetic and logic.
    ALU("ADD", 0),
    ALU("ADC", 1),
    ALU("SUB", 2),
    ALU("SBC", 3),
    ALU("AND", 4),
    ALU("XOR", 5),
    ALU("OR", 6),
    ALU("CP", 7),
    {"INC", {S::R8X, S::None}, 0, 0x04, {3, 0}},
    {"INC", {S::AtHL, S::None}, 0, 0x34, {0, 0}},
    {"INC", {S::Indexed, S::None}, 0, 0x34, {0, 0}},
    {"INC", {S::Pair, S::None}, 0, 0x03, {4, 0}},
    {"INC", {S::Index, S::None}, 0, 0x23, {0, 0}},
    {"DEC", {S::R8X, S::None}, 0, 0x05, {3, 0}},
    {"DEC", {S::AtHL, S::None}, 0, 0x35, {0, 0}},
    {"DEC", {S::Indexed, S::None}, 0, 0x35, {0, 0}},
    {"DEC", {S::Pair, S::None}, 0, 0x0B, {4, 0}},
    {"DEC", {S::Index, S::None}, 0, 0x2B, {0, 0}},
    // General purpose and CPU control.
    BARE("DAA", 0, 0x27),
    BARE("CPL", 0, 0x2F),
    BARE("NEG", 0xED, 0x44),
    BARE("CCF", 0, 0x3F),
    BARE("SCF", 0, 0x37),
    BARE("NOP", 0, 0x00),
    BARE("HALT", 0, 0x76),
    BARE("DI", 0, 0xF3),
    BARE("EI", 0, 0xFB),
    {"IM", {S::Mode, S::None}, 0xED, 0x46, {3, 0}},
    // Sixteen-bit arithmetic (ADD, ADC, SBC with HL; INC and DEC are above).
    {"ADD", {S::HL, S::Pair}, 0, 0x09, {0, 4}},
    {"ADD", {S::Index, S::PairX}, 0, 0x09, {0, 4}},
    {"ADC", {S::HL, S::Pair}, 0xED, 0x4A, {0, 4}},
    {"SBC", {S::HL, S::Pair}, 0xED, 0x42, {0, 4}},
    // Rotates and shifts.
    BARE("RLCA", 0, 0x07),
    BARE("RLA", 0, 0x17),
    BARE("RRCA", 0, 0x0F),
    BARE("RRA", 0, 0x1F),
    SHIFT("RLC", 0),
    SHIFT("RRC", 1),
    SHIFT("RL", 2),
    SHIFT("RR", 3),
    SHIFT("SLA", 4),
    SHIFT("SRA", 5),
    SHIFT("SLL", 6),
    SHIFT("SLI", 6),
    SHIFT("SRL", 7),
    BARE("RLD", 0xED, 0x6F),
    BARE("RRD", 0xED, 0x67),
    // Bit set, reset and test.
    BITOP("BIT", 0x40),
    BITOP("RES", 0x80),
    BITOP("SET", 0xC0),
    // Jumps.
    {"JP", {S::Imm16, S::None}, 0, 0xC3, {0, 0}},
    {"JP", {S::Cond, S::Imm16}, 0, 0xC2, {3, 0}},
    {"JP", {S::AtHL, S::None}, 0, 0xE9, {0, 0}},
    {"JP", {S::AtIndex, S::None}, 0, 0xE9, {0, 0}},
    {"JR", {S::Rel, S::None}, 0, 0x18, {0, 0}},
    {"JR", {S::CondJR, S::Rel}, 0, 0x20, {3, 0}},
    {"DJNZ", {S::Rel, S::None}, 0, 0x10, {0, 0}},
    // Calls and returns.
    {"CALL", {S::Imm16, S::None}, 0, 0xCD, {0, 0}},
    {"CALL", {S::Cond, S::Imm16}, 0, 0xC4, {3, 0}},
    BARE("RET", 0, 0xC9),
    {"RET", {S::Cond, S::None}, 0, 0xC0, {3, 0}},
    BARE("RETI", 0xED, 0x4D),
    BARE("RETN", 0xED, 0x45),
    {"RST", {S::Restart, S::None}, 0, 0xC7, {0, 0}},
    // Input and output.
    {"IN", {S::A, S::Port}, 0, 0xDB, {0, 0}},
    {"IN", {S::R8, S::AtC}, 0xED, 0x40, {3, 0}},
    {"IN", {S::F, S::AtC}, 0xED, 0x70, {0, 0}},
    BARE("INI", 0xED, 0xA2),
    BARE("INIR", 0xED, 0xB2),
    BARE("IND", 0xED, 0xAA),
    BARE("INDR", 0xED, 0xBA),
    {"OUT", {S::Port, S::A}, 0, 0xD3, {0, 0}},
    {"OUT", {S::AtC, S::R8}, 0xED, 0x41, {0, 3}},
    {"OUT", {S::AtC, S::Zero}, 0xED, 0x71, {0, 0}},
    BARE("OUTI", 0xED, 0xA3),
    BARE("OTIR", 0xED, 0xB3),
    BARE("OUTD", 0xED, 0xAB),
    BARE("OTDR", 0xED, 0xBB),
};

#undef ALU
#undef SHIFT
#undef BITOP
#undef BARE

// The register, pair and condition names, by number; beyond them, the
// numbers of a register the table does not know and of no register.
// clang-format off
enum : uint8_t {
  kB, kC, kD, kE, kH, kL, kA, kF, kI, kR, kBC, kDE, kHL, kSP, kAF, kAFAlt,
  kIX, kIY, kIXH, kIXL, kIYH, kIYL, kNZ, kZ, kNC, kPO, kPE, kP, kM,
  kNameCount,
};
// clang-format on
constexpr uint8_t kUnknownName = 30;
constexpr uint8_t kNoName = 31;

// The spellings, in the order of the numbers, one after the other in one
// array, so that the address of a spelling this table handed out tells the
// name at once.
// clang-format off
constexpr char kSpellings[] =
    "B" "C" "D" "E" "H" "L" "A" "F" "I" "R" "BC" "DE" "HL" "SP" "AF" "AF'"
    "IX" "IY" "IXH" "IXL" "IYH" "IYL" "NZ" "Z" "NC" "PO" "PE" "P" "M";
constexpr uint8_t kLengths[kNameCount] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3,
    2, 2, 3, 3, 3, 3, 2, 1, 2, 2, 2, 1, 1};
// clang-format on

// A name and its fields.
struct Name {
  std::string_view name;
  int8_t r8 = -1;      // B C D E H L A: 0..7; the index halves: 4 (IXH, IYH) or 5 (IXL, IYL)
  int8_t pair = -1;    // BC DE HL SP: 0..3
  int8_t stack = -1;   // BC DE HL AF: 0..3, for PUSH and POP
  int8_t cond = -1;    // NZ Z NC C PO PE P M: 0..7
  uint8_t prefix = 0;  // 0xDD for IX and its halves, 0xFD for IY and its halves
};

constexpr std::array<Name, kNameCount> make_names() {
  std::array<Name, kNameCount> names{};
  size_t at = 0;
  for (size_t k = 0; k < kNameCount; ++k) {
    names[k].name = std::string_view(kSpellings + at, kLengths[k]);
    at += kLengths[k];
  }
  // clang-format off
  constexpr int8_t kR8[] = {0, 1, 2, 3, 4, 5, 7};  // B C D E H L A
  for (size_t k = kB; k <= kA; ++k) names[k].r8 = kR8[k];
  names[kIXH].r8 = 4; names[kIYH].r8 = 4; names[kIXL].r8 = 5; names[kIYL].r8 = 5;
  names[kBC].pair = 0; names[kDE].pair = 1; names[kHL].pair = 2; names[kSP].pair = 3;
  names[kBC].stack = 0; names[kDE].stack = 1; names[kHL].stack = 2; names[kAF].stack = 3;
  names[kNZ].cond = 0; names[kZ].cond = 1; names[kNC].cond = 2; names[kC].cond = 3;
  names[kPO].cond = 4; names[kPE].cond = 5; names[kP].cond = 6; names[kM].cond = 7;
  names[kIX].prefix = names[kIXH].prefix = names[kIXL].prefix = 0xDD;
  names[kIY].prefix = names[kIYH].prefix = names[kIYL].prefix = 0xFD;
  // clang-format on
  return names;
}

constexpr std::array<Name, kNameCount> kNames = make_names();
static_assert(sizeof kSpellings - 1 == [] {
  size_t n = 0;
  for (const uint8_t l : kLengths) n += l;
  return n;
}());

// The name whose spelling starts at each place of kSpellings.
constexpr std::array<uint8_t, sizeof kSpellings> kNameAt = [] {
  std::array<uint8_t, sizeof kSpellings> at{};
  for (uint8_t& k : at) k = kUnknownName;
  for (size_t k = 0; k < kNameCount; ++k)
    at[static_cast<size_t>(kNames[k].name.data() - kSpellings)] = static_cast<uint8_t>(k);
  return at;
}();

constexpr size_t kLongestName = [] {
  size_t longest = 0;
  for (const uint8_t l : kLengths) longest = l > longest ? l : longest;
  return longest;
}();

// A spelling of one to kLongestName characters packed into one word: its
// length and its characters, upper case when `fold`.
constexpr uint32_t key_of(std::string_view name, bool fold) {
  uint32_t key = static_cast<uint32_t>(name.size()) << 24;
  for (size_t i = 0; i < name.size(); ++i)
    key |= static_cast<uint32_t>(static_cast<unsigned char>(fold ? chars::to_upper(name[i]) : name[i])) << (8 * i);
  return key;
}

// The names by their keys: an open-addressed table of (key, number) slots.
struct NameSlots {
  static constexpr size_t kSlots = 64;  // a power of two, at least twice the names
  uint32_t keys[kSlots] = {};           // 0: a free slot
  uint8_t names[kSlots] = {};
  static constexpr size_t slot_of(uint32_t key) { return (key * 2654435761u) >> 26; }
};
static_assert(kLongestName <= 3 && NameSlots::kSlots >= 2 * kNameCount);
constexpr NameSlots kNameSlots = [] {
  NameSlots t;
  for (size_t k = 0; k < kNameCount; ++k) {
    const uint32_t key = key_of(kNames[k].name, false);
    size_t i = NameSlots::slot_of(key);
    while (t.keys[i] != 0) i = (i + 1) & (NameSlots::kSlots - 1);
    t.keys[i] = key;
    t.names[i] = static_cast<uint8_t>(k);
  }
  return t;
}();

// The number of the register, pair or condition `name` spells: upper case,
// or any letter case when `any_case`; kUnknownName when none.
uint8_t find_name(std::string_view name, bool any_case = false) {
  if (name.empty() || name.size() > kLongestName) return kUnknownName;  // most symbols, at once
  const uint32_t key = key_of(name, any_case);
  for (size_t i = NameSlots::slot_of(key); kNameSlots.keys[i] != 0; i = (i + 1) & (NameSlots::kSlots - 1))
    if (kNameSlots.keys[i] == key) return kNameSlots.names[i];
  return kUnknownName;
}

// The number of the register an operand names: mostly its spelling is the
// table's own, as register_spelling_z80 gave it, and the spelling's address
// tells it.
uint8_t operand_name(std::string_view reg) {
  if (reg.empty()) return kNoName;
  const char* p = reg.data();
  if (std::less_equal<const char*>()(kSpellings, p) && std::less<const char*>()(p, kSpellings + sizeof kSpellings)) {
    const uint8_t k = kNameAt[static_cast<size_t>(p - kSpellings)];
    if (k < kNameCount && kNames[k].name.size() == reg.size()) return k;
  }
  return find_name(reg);
}

// An operand as a row sees it: the register it names, whether it is in
// parentheses, whether an expression is part of it; seven bits in all.
struct Facts {
  uint8_t name = kNoName;
  bool paren = false;
  bool has_expr = false;

  static Facts of(const Operand& op) { return {operand_name(op.reg), op.paren, op.has_expr}; }
  uint8_t code() const { return static_cast<uint8_t>(name | (paren ? 32 : 0) | (has_expr ? 64 : 0)); }
  static constexpr Facts of_code(unsigned code) {
    return {static_cast<uint8_t>(code & 31), (code & 32) != 0, (code & 64) != 0};
  }
};

// How an operand fits a shape.
struct Fit {
  bool ok = false;
  int field = 0;          // the value of its opcode field
  uint8_t prefix = 0;     // 0xDD or 0xFD when it names an index register
  bool plain_hl = false;  // it is H or L where an index half could stand
};

constexpr Fit yes(bool ok) { return {ok, 0, 0, false}; }
constexpr Fit field(int value) { return {true, value, 0, false}; }
constexpr Fit indexed(const Name& n, int value = 0) { return {true, value, n.prefix, false}; }
constexpr Fit kNoFit{};

// How an operand of `facts` fits `shape`.
constexpr Fit fit(Facts op, Shape shape) {
  const bool alone = !op.paren && !op.has_expr;  // a register name written alone...
  const bool at = op.paren && !op.has_expr;      // ...or in parentheses
  const bool value = op.name == kNoName && op.has_expr;
  const bool known = op.name < kNameCount;
  const Name& n = kNames[known ? op.name : 0];
  const bool index = op.name == kIX || op.name == kIY;
  switch (shape) {
    case S::None: return kNoFit;
    case S::A: return yes(alone && op.name == kA);
    case S::F: return yes(alone && op.name == kF);
    case S::I: return yes(alone && op.name == kI);
    case S::R: return yes(alone && op.name == kR);
    case S::HL: return yes(alone && op.name == kHL);
    case S::DE: return yes(alone && op.name == kDE);
    case S::SP: return yes(alone && op.name == kSP);
    case S::AF: return yes(alone && op.name == kAF);
    case S::AFAlt: return yes(alone && op.name == kAFAlt);
    case S::AtC: return yes(at && op.name == kC);
    case S::AtBC: return yes(at && op.name == kBC);
    case S::AtDE: return yes(at && op.name == kDE);
    case S::AtHL: return yes(at && op.name == kHL);
    case S::AtSP: return yes(at && op.name == kSP);
    case S::R8: return alone && known && n.r8 >= 0 && n.prefix == 0 ? field(n.r8) : kNoFit;
    case S::R8X:
      if (!alone || !known || n.r8 < 0) return kNoFit;
      if (n.prefix) return indexed(n, n.r8);
      return {true, n.r8, 0, n.r8 == 4 || n.r8 == 5};
    case S::Pair: return alone && known && n.pair >= 0 ? field(n.pair) : kNoFit;
    case S::PairAF: return alone && known && n.stack >= 0 ? field(n.stack) : kNoFit;
    case S::PairX:  // BC DE SP, and IX or IY in the place of HL
      if (alone && index) return indexed(n, 2);
      return alone && known && n.pair >= 0 && op.name != kHL ? field(n.pair) : kNoFit;
    case S::Index: return alone && index ? indexed(n) : kNoFit;
    case S::AtIndex: return at && index ? indexed(n) : kNoFit;
    case S::Indexed: return op.paren && index ? indexed(n) : kNoFit;
    case S::Cond: return alone && known && n.cond >= 0 ? field(n.cond) : kNoFit;
    case S::CondJR: return alone && known && n.cond >= 0 && n.cond < 4 ? field(n.cond) : kNoFit;
    case S::Imm8:
    case S::Imm16:
    case S::Rel:
    case S::Bit:
    case S::Mode:
    case S::Restart:
    case S::Zero: return yes(!op.paren && value);
    case S::Mem:
    case S::Port: return yes(op.paren && value);
  }
  return kNoFit;
}

// Which operands fit each shape, worked out once: a bit for each of the 128
// codes an operand's facts make.
constexpr size_t kShapeCount = static_cast<size_t>(S::Zero) + 1;
struct CodeSet {
  uint64_t bits[2] = {0, 0};
  constexpr bool has(uint8_t code) const { return (bits[code >> 6] >> (code & 63)) & 1; }
};
constexpr std::array<CodeSet, kShapeCount> kFits = [] {
  std::array<CodeSet, kShapeCount> fits{};
  for (size_t s = 0; s < kShapeCount; ++s)
    for (unsigned code = 0; code < 128; ++code)
      if (fit(Facts::of_code(code), static_cast<Shape>(s)).ok) fits[s].bits[code >> 6] |= uint64_t{1} << (code & 63);
  return fits;
}();

// A row with what it takes, known at a glance: how many operands, and the
// operands that fit each of its shapes.
struct Row {
  const Form* form = nullptr;
  uint8_t wanted = 0;
  CodeSet fits[2];
};

Row row_of(const Form& form) {
  Row row;
  row.form = &form;
  row.wanted = form.shape[0] == S::None ? 0 : form.shape[1] == S::None ? 1 : 2;
  for (size_t i = 0; i < row.wanted; ++i) row.fits[i] = kFits[static_cast<size_t>(form.shape[i])];
  return row;
}

// The rows of each mnemonic, in table order, found by the hash of the
// mnemonic's spelling: built once, a flat index over the distinct mnemonics.
class MnemonicIndex {
 public:
  struct Rows {
    const Row* first = nullptr;
    size_t count = 0;
    const Row* begin() const { return first; }
    const Row* end() const { return first + count; }
  };

  MnemonicIndex() {
    std::vector<size_t> place(std::size(kForms));  // of each row: its mnemonic's place
    for (size_t r = 0; r < std::size(kForms); ++r) {
      const std::string_view name = kForms[r].mnemonic;
      const uint32_t h = chars::name_hash(name);
      size_t i = h & (kSlots - 1);
      while (slots_[i].entry != 0 && !(slots_[i].hash == h && mnemonics_[slots_[i].entry - 1].name == name))
        i = (i + 1) & (kSlots - 1);
      if (slots_[i].entry == 0) {
        mnemonics_.push_back(Mnemonic{name, 0, 0, {}});
        slots_[i] = Slot{h, static_cast<uint32_t>(mnemonics_.size())};
      }
      place[r] = slots_[i].entry - 1;
      ++mnemonics_[place[r]].count;
    }
    size_t next = 0;
    for (Mnemonic& m : mnemonics_) {
      m.first = next;
      next += m.count;
    }
    // Within a mnemonic, its rows of no, one and two operands, each group
    // in table order: a row of another count never fits.
    rows_.resize(next);
    for (Mnemonic& m : mnemonics_) {
      m.by_count[0] = m.first;
      m.count = 0;
    }
    for (uint8_t wanted = 0; wanted <= 2; ++wanted) {
      for (size_t r = 0; r < std::size(kForms); ++r) {
        const Row row = row_of(kForms[r]);
        if (row.wanted != wanted) continue;
        Mnemonic& m = mnemonics_[place[r]];
        rows_[m.first + m.count++] = row;
      }
      for (Mnemonic& m : mnemonics_) m.by_count[wanted + 1] = m.first + m.count;
    }
  }

  // The place of `mnemonic` (upper case, of hash `hash`), or -1 when it is
  // no instruction.
  int find(std::string_view mnemonic, uint32_t hash) const {
    for (size_t i = hash & (kSlots - 1); slots_[i].entry != 0; i = (i + 1) & (kSlots - 1))
      if (slots_[i].hash == hash && same(mnemonics_[slots_[i].entry - 1].name, mnemonic))
        return static_cast<int>(slots_[i].entry - 1);
    return -1;
  }
  std::string_view name(int place) const { return mnemonics_[static_cast<size_t>(place)].name; }
  // The rows of the mnemonic at `place` that take `count` operands (0 to 2).
  Rows rows(int place, size_t count) const {
    const Mnemonic& m = mnemonics_[static_cast<size_t>(place)];
    return Rows{rows_.data() + m.by_count[count], m.by_count[count + 1] - m.by_count[count]};
  }

 private:
  struct Mnemonic {
    std::string_view name;
    size_t first;
    size_t count;
    size_t by_count[4] = {0, 0, 0, 0};  // where its rows of 0, 1 and 2 operands start, and where they end
  };
  struct Slot {
    uint32_t hash = 0;
    uint32_t entry = 0;  // 1 + the mnemonic's place; 0: a free slot
  };
  // Two short spellings alike, character by character.
  static bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  static constexpr size_t kSlots = 256;  // a power of two, at least twice the mnemonics
  std::vector<Mnemonic> mnemonics_;
  std::vector<Row> rows_;
  std::array<Slot, kSlots> slots_{};
};

const MnemonicIndex& rows_by_mnemonic() {
  static const MnemonicIndex index;
  return index;
}

// How a row fits the operands as a whole.
struct Match {
  bool ok = false;
  int fields[2] = {0, 0};
  uint8_t prefix = 0;
};

// The row's fit, once each operand's facts are among those its shape takes.
Match match(const Form& form, const Facts (&facts)[2], size_t wanted) {
  Match m{true};
  bool plain_hl = false;
  for (size_t i = 0; i < wanted; ++i) {
    const Fit f = fit(facts[i], form.shape[i]);
    if (f.prefix && m.prefix && f.prefix != m.prefix) return {};  // IX beside IY
    if (f.prefix) m.prefix = f.prefix;
    plain_hl = plain_hl || f.plain_hl;
    m.fields[i] = f.field;
  }
  if (plain_hl && m.prefix) return {};  // H or L beside an index register
  return m;
}

// The row an instruction's operands fitted, and how, remembered by the
// operands' codes: the fit depends on nothing else, and a source writes the
// same few forms again and again. A slot holds the last key that fell in it.
struct Fitted {
  uint32_t key = 0;  // 0: none yet
  const Form* form = nullptr;
  Match match;

  static uint32_t key_of(int instruction, size_t count, uint8_t first, uint8_t second) {
    return uint32_t{1} << 31 | static_cast<uint32_t>(instruction) << 16 | static_cast<uint32_t>(count) << 14 |
           static_cast<uint32_t>(first) << 7 | second;
  }
  static size_t slot_of(uint32_t key) { return (key * 2654435761u) >> 24; }
};
thread_local std::array<Fitted, 256> fitted_rows;

// The fields whose value the core must know now.
int restart_field(const Operand& op, Emitter& emitter) {
  int32_t n = emitter.constant(op);
  if (n < 0 || n > 0x38 || n % 8 != 0) {
    emitter.error("restart address must be 0, 8H, 10H, ... 38H");
    return 0;
  }
  return n;
}

int mode_field(const Operand& op, Emitter& emitter) {
  int32_t n = emitter.constant(op);
  if (n < 0 || n > 2) {
    emitter.error("interrupt mode must be 0, 1 or 2");
    return 0;
  }
  return n == 0 ? 0 : n + 1;  // IM 0, 1, 2 are ED 46, 56, 5E
}

int bit_field(const Operand& op, Emitter& emitter) {
  int32_t n = emitter.constant(op);
  if (n < 0 || n > 7) {
    emitter.error("bit number must be 0 to 7");
    return 0;
  }
  return n;
}

void check_zero(const Operand& op, Emitter& emitter) {
  if (emitter.constant(op) != 0) emitter.error("only 0 can be written to (C) without a register");
}

int known_field(Shape shape, const Operand& op, int fitted, Emitter& emitter) {
  switch (shape) {
    case S::Restart: return restart_field(op, emitter);
    case S::Mode: return mode_field(op, emitter);
    case S::Bit: return bit_field(op, emitter);
    case S::Zero: check_zero(op, emitter); return 0;
    default: return fitted;
  }
}

void emit_value(Shape shape, const Operand& op, Emitter& emitter) {
  switch (shape) {
    case S::Imm8:
    case S::Port: emitter.imm8(op); break;
    case S::Imm16:
    case S::Mem: emitter.imm16(op); break;
    case S::Rel: emitter.rel8(op); break;
    default: break;
  }
}

const Operand* indexed_operand(const Form& form, std::span<const Operand> operands) {
  for (size_t i = 0; i < operands.size(); ++i)
    if (form.shape[i] == S::Indexed) return &operands[i];
  return nullptr;
}

// Prefixes, opcode, displacement, then the values in operand order; the
// indexed CB group puts the displacement before the opcode.
void emit_form(const Form& form, const Match& m, std::span<const Operand> operands, Emitter& emitter) {
  uint8_t opcode = form.opcode;
  for (size_t i = 0; i < operands.size(); ++i)
    opcode |= known_field(form.shape[i], operands[i], m.fields[i], emitter) << form.shift[i];
  const Operand* disp = indexed_operand(form, operands);
  if (m.prefix) emitter.byte(m.prefix);
  if (form.prefix) emitter.byte(form.prefix);
  if (disp && form.prefix == 0xCB) {
    emitter.disp8(*disp);
    emitter.byte(opcode);
    return;
  }
  emitter.byte(opcode);
  if (disp) emitter.disp8(*disp);
  for (size_t i = 0; i < operands.size(); ++i) emit_value(form.shape[i], operands[i], emitter);
}

std::string operand_list(std::span<const Operand> operands) {
  std::string text;
  for (const Operand& op : operands) text += (text.empty() ? "" : ",") + op.text;
  return text;
}

}  // namespace

bool is_register_name_z80(std::string_view name) { return find_name(name) != kUnknownName; }

std::string_view register_spelling_z80(std::string_view name) {
  const uint8_t k = find_name(name, true);
  return k < kNameCount ? kNames[k].name : std::string_view{};
}

bool is_mnemonic_z80(std::string_view mnemonic) {
  return find_instruction_z80(mnemonic, chars::name_hash(mnemonic)) >= 0;
}

int find_instruction_z80(std::string_view mnemonic, uint32_t hash) { return rows_by_mnemonic().find(mnemonic, hash); }

Encoded encode_z80(std::string_view mnemonic, std::span<const Operand> operands, Emitter& emitter) {
  const int instruction = find_instruction_z80(mnemonic, chars::name_hash(mnemonic));
  if (instruction < 0) return Encoded::NotInstruction;
  encode_z80(instruction, operands, emitter);
  return Encoded::Ok;
}

void encode_z80(int instruction, std::span<const Operand> operands, Emitter& emitter) {
  const MnemonicIndex& index = rows_by_mnemonic();
  const size_t count = operands.size();
  if (count <= 2) {
    Facts facts[2];
    for (size_t i = 0; i < count; ++i) facts[i] = Facts::of(operands[i]);
    const uint32_t key = Fitted::key_of(instruction, count, facts[0].code(), facts[1].code());
    Fitted& fitted = fitted_rows[Fitted::slot_of(key)];
    if (fitted.key == key) return emit_form(*fitted.form, fitted.match, operands, emitter);
    for (const Row& row : index.rows(instruction, count)) {
      if ((count > 0 && !row.fits[0].has(facts[0].code())) || (count > 1 && !row.fits[1].has(facts[1].code())))
        continue;
      if (Match m = match(*row.form, facts, count); m.ok) {
        fitted = Fitted{key, row.form, m};
        return emit_form(*row.form, m, operands, emitter);
      }
    }
  }
  const std::string mnemonic(index.name(instruction));
  if (operands.empty())
    emitter.error(mnemonic + " needs operands");
  else
    emitter.error("invalid operands for " + mnemonic + ": " + operand_list(operands));
}

}  // namespace zlas
