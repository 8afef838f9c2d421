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

// The register names and their fields.
struct Name {
  std::string_view name;
  int8_t r8;    // B C D E H L A: 0..7, else -1
  int8_t pair;  // BC DE HL SP: 0..3, else -1
  int8_t cond;  // NZ Z NC C PO PE P M: 0..7, else -1
};

// clang-format off
constexpr std::array<Name, 29> kNames{{
    {"B", 0, -1, -1},   {"C", 1, -1, 3},    {"D", 2, -1, -1},   {"E", 3, -1, -1},
    {"H", 4, -1, -1},   {"L", 5, -1, -1},   {"A", 7, -1, -1},   {"F", -1, -1, -1},
    {"I", -1, -1, -1},  {"R", -1, -1, -1},  {"BC", -1, 0, -1},  {"DE", -1, 1, -1},
    {"HL", -1, 2, -1},  {"SP", -1, 3, -1},  {"AF", -1, -1, -1}, {"AF'", -1, -1, -1},
    {"IX", -1, -1, -1}, {"IY", -1, -1, -1}, {"IXH", -1, -1, -1}, {"IXL", -1, -1, -1},
    {"IYH", -1, -1, -1}, {"IYL", -1, -1, -1}, {"NZ", -1, -1, 0}, {"Z", -1, -1, 1},
    {"NC", -1, -1, 2},  {"PO", -1, -1, 4},  {"PE", -1, -1, 5},  {"P", -1, -1, 6},
    {"M", -1, -1, 7},
}};
// clang-format on

constexpr size_t kLongestName = [] {
  size_t longest = 0;
  for (const Name& n : kNames) longest = n.name.size() > longest ? n.name.size() : longest;
  return longest;
}();

constexpr auto kNameIndex = chars::WordIndex<64>::of(kNames, [](const Name& n) { return n.name; });

// The register, pair or condition `name` spells: upper case, or any letter
// case when `any_case`.
const Name* find_name(std::string_view name, bool any_case = false) {
  if (name.empty() || name.size() > kLongestName) return nullptr;  // most symbols, at once
  const int k = kNameIndex.find(chars::name_hash(name), [name, any_case](size_t place) {
    return any_case ? chars::same_word(kNames[place].name, name) : kNames[place].name == name;
  });
  return k < 0 ? nullptr : &kNames[static_cast<size_t>(k)];
}

// The register an operand names: mostly its spelling is the table's own,
// as register_spelling_z80 gave it, and the spelling's address tells it.
const Name* operand_name(std::string_view reg) {
  for (const Name& n : kNames)
    if (n.name.data() == reg.data() && n.name.size() == reg.size()) return &n;
  return find_name(reg);
}

uint8_t kind_taken(Shape shape);

// A row with what it takes, known at a glance: how many operands, and the
// kind of each.
struct Row {
  const Form* form = nullptr;
  uint8_t wanted = 0;
  uint8_t kinds[2] = {0, 0};
};

Row row_of(const Form& form) {
  Row row;
  row.form = &form;
  row.wanted = form.shape[0] == S::None ? 0 : form.shape[1] == S::None ? 1 : 2;
  for (size_t i = 0; i < row.wanted; ++i) row.kinds[i] = kind_taken(form.shape[i]);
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
        mnemonics_.push_back(Mnemonic{name, 0, 0});
        slots_[i] = Slot{h, static_cast<uint32_t>(mnemonics_.size())};
      }
      place[r] = slots_[i].entry - 1;
      ++mnemonics_[place[r]].count;
    }
    size_t next = 0;
    for (Mnemonic& m : mnemonics_) {
      m.first = next;
      next += m.count;
      m.count = 0;
    }
    rows_.resize(next);
    for (size_t r = 0; r < std::size(kForms); ++r) {
      Mnemonic& m = mnemonics_[place[r]];
      rows_[m.first + m.count++] = row_of(kForms[r]);
    }
  }

  // The rows of `mnemonic` (upper case); none when it is no instruction.
  Rows find(std::string_view mnemonic) const {
    const uint32_t h = chars::name_hash(mnemonic);
    for (size_t i = h & (kSlots - 1); slots_[i].entry != 0; i = (i + 1) & (kSlots - 1)) {
      const Mnemonic& m = mnemonics_[slots_[i].entry - 1];
      if (slots_[i].hash == h && m.name == mnemonic) return Rows{&rows_[m.first], m.count};
    }
    return Rows{};
  }

 private:
  struct Mnemonic {
    std::string_view name;
    size_t first;
    size_t count;
  };
  struct Slot {
    uint32_t hash = 0;
    uint32_t entry = 0;  // 1 + the mnemonic's place; 0: a free slot
  };
  static constexpr size_t kSlots = 256;  // a power of two, at least twice the mnemonics
  std::vector<Mnemonic> mnemonics_;
  std::vector<Row> rows_;
  std::array<Slot, kSlots> slots_{};
};

const MnemonicIndex& rows_by_mnemonic() {
  static const MnemonicIndex index;
  return index;
}

uint8_t index_prefix(std::string_view reg) {
  if (reg == "IX" || reg == "IXH" || reg == "IXL") return 0xDD;
  if (reg == "IY" || reg == "IYH" || reg == "IYL") return 0xFD;
  return 0;
}

// How an operand fits a shape.
struct Fit {
  bool ok = false;
  int field = 0;          // the value of its opcode field
  uint8_t prefix = 0;     // 0xDD or 0xFD when it names an index register
  bool plain_hl = false;  // it is H or L where an index half could stand
};

Fit yes(bool ok) { return {ok, 0, 0, false}; }
Fit field(int value) { return {true, value, 0, false}; }
Fit indexed(uint8_t prefix, int value = 0) { return {prefix != 0, value, prefix, false}; }
const Fit kNoFit{};

bool is_reg(const Operand& op, std::string_view name) { return !op.paren && !op.has_expr && op.reg == name; }
bool is_at_reg(const Operand& op, std::string_view name) { return op.paren && !op.has_expr && op.reg == name; }
bool is_expr(const Operand& op) { return !op.paren && op.reg.empty() && op.has_expr; }
bool is_at_expr(const Operand& op) { return op.paren && op.reg.empty() && op.has_expr; }

Fit fit_r8(const Operand& op, const Name* n, bool halves) {
  if (op.paren || op.has_expr) return kNoFit;
  if (n && n->r8 >= 0) return {true, n->r8, 0, halves && (n->r8 == 4 || n->r8 == 5)};
  if (!halves) return kNoFit;
  if (op.reg == "IXH" || op.reg == "IYH") return indexed(index_prefix(op.reg), 4);
  if (op.reg == "IXL" || op.reg == "IYL") return indexed(index_prefix(op.reg), 5);
  return kNoFit;
}

// A register pair of a four-entry list: its field is its place in the list.
Fit fit_pair(const Operand& op, const std::string_view (&pairs)[4]) {
  if (op.paren || op.has_expr) return kNoFit;
  for (int i = 0; i < 4; ++i)
    if (op.reg == pairs[i]) return {true, i, index_prefix(op.reg), false};
  return kNoFit;
}

constexpr std::string_view kPairs[4] = {"BC", "DE", "HL", "SP"};
constexpr std::string_view kStackPairs[4] = {"BC", "DE", "HL", "AF"};
constexpr std::string_view kIXPairs[4] = {"BC", "DE", "IX", "SP"};
constexpr std::string_view kIYPairs[4] = {"BC", "DE", "IY", "SP"};

Fit fit_cond(const Operand& op, const Name* n, int limit) {
  if (op.paren || op.has_expr) return kNoFit;
  if (!n || n->cond < 0 || n->cond >= limit) return kNoFit;
  return field(n->cond);
}

// How `op` fits `shape`; `name` is the register its reg names, if any.
Fit fit(const Operand& op, const Name* name, Shape shape) {
  switch (shape) {
    case S::None: return kNoFit;
    case S::A: return yes(is_reg(op, "A"));
    case S::F: return yes(is_reg(op, "F"));
    case S::I: return yes(is_reg(op, "I"));
    case S::R: return yes(is_reg(op, "R"));
    case S::HL: return yes(is_reg(op, "HL"));
    case S::DE: return yes(is_reg(op, "DE"));
    case S::SP: return yes(is_reg(op, "SP"));
    case S::AF: return yes(is_reg(op, "AF"));
    case S::AFAlt: return yes(is_reg(op, "AF'"));
    case S::AtC: return yes(is_at_reg(op, "C"));
    case S::AtBC: return yes(is_at_reg(op, "BC"));
    case S::AtDE: return yes(is_at_reg(op, "DE"));
    case S::AtHL: return yes(is_at_reg(op, "HL"));
    case S::AtSP: return yes(is_at_reg(op, "SP"));
    case S::R8: return fit_r8(op, name, false);
    case S::R8X: return fit_r8(op, name, true);
    case S::Pair: return fit_pair(op, kPairs);
    case S::PairAF: return fit_pair(op, kStackPairs);
    case S::PairX: return op.reg == "IY" ? fit_pair(op, kIYPairs) : fit_pair(op, kIXPairs);
    case S::Index: return is_reg(op, "IX") || is_reg(op, "IY") ? indexed(index_prefix(op.reg)) : kNoFit;
    case S::AtIndex: return is_at_reg(op, "IX") || is_at_reg(op, "IY") ? indexed(index_prefix(op.reg)) : kNoFit;
    case S::Indexed: return op.paren && (op.reg == "IX" || op.reg == "IY") ? indexed(index_prefix(op.reg)) : kNoFit;
    case S::Cond: return fit_cond(op, name, 8);
    case S::CondJR: return fit_cond(op, name, 4);
    case S::Imm8:
    case S::Imm16:
    case S::Rel:
    case S::Bit:
    case S::Mode:
    case S::Restart:
    case S::Zero: return yes(is_expr(op));
    case S::Mem:
    case S::Port: return yes(is_at_expr(op));
  }
  return kNoFit;
}

// How a row fits the operands as a whole.
struct Match {
  bool ok = false;
  int fields[2] = {0, 0};
  uint8_t prefix = 0;
};

// The kind of an operand a shape takes, at a glance: in parentheses or
// not, naming a register or not. An operand of another kind never fits.
uint8_t kind_of(const Operand& op) { return static_cast<uint8_t>((op.paren ? 2 : 0) | (op.reg.empty() ? 0 : 1)); }

uint8_t kind_taken(Shape shape) {
  switch (shape) {
    case S::AtC:
    case S::AtBC:
    case S::AtDE:
    case S::AtHL:
    case S::AtSP:
    case S::AtIndex:
    case S::Indexed: return 3;
    case S::Imm8:
    case S::Imm16:
    case S::Rel:
    case S::Bit:
    case S::Mode:
    case S::Restart:
    case S::Zero: return 0;
    case S::Mem:
    case S::Port: return 2;
    default: return 1;  // a register, pair or condition written alone
  }
}

// What an encoding knows of its operands before it tries the rows: the
// register each names and the kind of each.
struct OperandFacts {
  const Name* names[2] = {nullptr, nullptr};
  uint8_t kinds[2] = {0, 0};
};

Match match(const Row& row, const std::vector<Operand>& operands, const OperandFacts& facts) {
  const Form& form = *row.form;
  const size_t wanted = row.wanted;
  if (operands.size() != wanted) return {};
  for (size_t i = 0; i < wanted; ++i)
    if (row.kinds[i] != facts.kinds[i]) return {};
  Match m{true};
  bool plain_hl = false;
  for (size_t i = 0; i < wanted; ++i) {
    Fit f = fit(operands[i], facts.names[i], form.shape[i]);
    if (!f.ok) return {};
    if (f.prefix && m.prefix && f.prefix != m.prefix) return {};  // IX beside IY
    if (f.prefix) m.prefix = f.prefix;
    plain_hl = plain_hl || f.plain_hl;
    m.fields[i] = f.field;
  }
  if (plain_hl && m.prefix) return {};  // H or L beside an index register
  return m;
}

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

const Operand* indexed_operand(const Form& form, const std::vector<Operand>& operands) {
  for (size_t i = 0; i < operands.size(); ++i)
    if (form.shape[i] == S::Indexed) return &operands[i];
  return nullptr;
}

// Prefixes, opcode, displacement, then the values in operand order; the
// indexed CB group puts the displacement before the opcode.
void emit_form(const Form& form, const Match& m, const std::vector<Operand>& operands, Emitter& emitter) {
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

std::string operand_list(const std::vector<Operand>& operands) {
  std::string text;
  for (const Operand& op : operands) text += (text.empty() ? "" : ",") + op.text;
  return text;
}

}  // namespace

bool is_register_name_z80(std::string_view name) { return find_name(name) != nullptr; }

std::string_view register_spelling_z80(std::string_view name) {
  const Name* n = find_name(name, true);
  return n ? n->name : std::string_view{};
}

bool is_mnemonic_z80(std::string_view mnemonic) { return rows_by_mnemonic().find(mnemonic).count != 0; }

Encoded encode_z80(std::string_view mnemonic, const std::vector<Operand>& operands, Emitter& emitter) {
  const MnemonicIndex::Rows rows = rows_by_mnemonic().find(mnemonic);
  if (rows.count == 0) return Encoded::NotInstruction;
  OperandFacts facts;
  for (size_t i = 0; i < 2 && i < operands.size(); ++i) {
    if (!operands[i].reg.empty()) facts.names[i] = operand_name(operands[i].reg);
    facts.kinds[i] = kind_of(operands[i]);
  }
  for (const Row& row : rows) {
    if (Match m = match(row, operands, facts); m.ok) {
      emit_form(*row.form, m, operands, emitter);
      return Encoded::Ok;
    }
  }
  if (operands.empty())
    emitter.error(std::string(mnemonic) + " needs operands");
  else
    emitter.error("invalid operands for " + std::string(mnemonic) + ": " + operand_list(operands));
  return Encoded::Ok;
}

}  // namespace zlas
