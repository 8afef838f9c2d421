// The instruction sets: what the assembler core hands to an instruction table
// and what the table hands back.
//
// The core splits a statement into its mnemonic and operands; each operand
// arrives here already classified by its shape (a register or condition name,
// an expression, either of them in parentheses, an index register with a
// displacement). A table looks the mnemonic up, checks the operand shapes
// against the forms of that instruction, and emits the instruction front to
// back through the Emitter: literal opcode bytes, and the fields whose value
// is an expression. The core evaluates those expressions, checks their range
// and writes a loader item wherever the linker must finish the value.
//
// An instruction's size never depends on the value of an expression, so the
// core's first pass (sizes and labels) and its second pass (bytes) agree.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zlas {

enum class Dialect { I8080, Z80 };

// One operand as written.
//   A          reg "A"                      (register, pair or condition name)
//   AF'        reg "AF'"
//   label+2    expr                          (immediate or address)
//   (HL)       paren, reg "HL"
//   (1234H)    paren, expr
//   (IX+5)     paren, reg "IX", expr (the displacement, sign included)
//   (IX)       paren, reg "IX", no expr      (displacement 0)
// Names are upper case, as the table of the dialect spells them (its
// storage outlives every operand). An operand in parentheses is `paren` only when the
// parentheses enclose the whole operand: `(1+2)*3` is a plain expression.
struct Operand {
  bool paren = false;
  std::string_view reg;   // register, register pair or condition; "" when none
  bool has_expr = false;  // an expression is part of the operand
  int expr = -1;          // the core's handle of that expression
  std::string text;       // the operand as written, for messages
};

// What the table writes into. Every call appends to the instruction in order.
class Emitter {
 public:
  virtual ~Emitter() = default;
  virtual void byte(uint8_t b) = 0;           // a literal byte (opcode, prefix)
  virtual void imm8(const Operand& op) = 0;   // the operand's expression as a byte, -256..255
  virtual void imm16(const Operand& op) = 0;  // the operand's expression as a word
  virtual void disp8(const Operand& op) = 0;  // index displacement, -128..127; 0 without expr
  virtual void rel8(const Operand& op) = 0;   // relative branch: target - (address of this byte + 1)
  // The value of an expression that must be known now (RST n, IM n, BIT n).
  // While the value is not yet known (a forward reference in the first pass)
  // it is 0; a value that is not absolute is reported by the core and read as 0.
  virtual int32_t constant(const Operand& op) = 0;
  // A register written as its number: the constant, or -1 when the operand
  // is a lone name that is never defined (then it was meant as a register).
  virtual int32_t register_number(const Operand& op) { return constant(op); }
  virtual void error(const std::string& message) = 0;  // at the statement being assembled
};

enum class Encoded {
  Ok,              // emitted (possibly after reporting errors through the emitter)
  NotInstruction,  // the mnemonic is no instruction of this dialect: nothing emitted
};

// Whether `name` (upper case) is a register, register pair or condition
// name of the dialect; and the spelling in the table of the one `name`
// spells in any letter case ("" when none), which the core puts into
// Operand::reg. Each table answers for its own dialect; the core's
// is_register_name and register_spelling pick the table.
bool is_register_name(Dialect dialect, std::string_view name);
bool is_register_name_8080(std::string_view name);
bool is_register_name_z80(std::string_view name);
std::string_view register_spelling(Dialect dialect, std::string_view name);
std::string_view register_spelling_8080(std::string_view name);
std::string_view register_spelling_z80(std::string_view name);

// Whether `mnemonic` (upper case) is an instruction of the dialect.
bool is_mnemonic(Dialect dialect, std::string_view mnemonic);
bool is_mnemonic_8080(std::string_view mnemonic);
// The value an 8080 register or instruction name stands for where a value
// belongs, as the 8080 system assemblers read it: a register its number
// (B 0 ... M 6, A 7, SP and PSW 6), an instruction its opcode (MOV 40H).
bool name_value_8080(std::string_view upper_name, uint16_t& value);
bool is_mnemonic_z80(std::string_view mnemonic);

// Assembles one instruction. The mnemonic is upper case. On operands that fit
// no form of the instruction the table reports through emitter.error and
// returns Ok, having emitted nothing or a placeholder of the right size.
Encoded encode_8080(std::string_view mnemonic, std::span<const Operand> operands, Emitter& emitter);
Encoded encode_z80(std::string_view mnemonic, std::span<const Operand> operands, Emitter& emitter);

// The same in two steps, for a core that knows the mnemonic's hash
// (chars::name_hash): the instruction found once, as a place in the table
// of the dialect (-1 when the mnemonic is none of its instructions), then
// assembled from that place.
int find_instruction(Dialect dialect, std::string_view mnemonic, uint32_t hash);
int find_instruction_8080(std::string_view mnemonic, uint32_t hash);
int find_instruction_z80(std::string_view mnemonic, uint32_t hash);
void encode(Dialect dialect, int instruction, std::span<const Operand> operands, Emitter& emitter);
void encode_8080(int instruction, std::span<const Operand> operands, Emitter& emitter);
void encode_z80(int instruction, std::span<const Operand> operands, Emitter& emitter);

}  // namespace zlas
