// The CPU and its 64 KB of memory: libz80ex's Z80 on a flat memory array.
// I/O ports read FFh and ignore what is written; no interrupts come.
#pragma once

#include <array>
#include <cstdint>

#include <z80ex/z80ex.h>

namespace zlrun {

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  std::array<uint8_t, 0x10000>& memory() { return memory_; }
  uint8_t read(uint16_t addr) const { return memory_[addr]; }
  void write(uint16_t addr, uint8_t value) { memory_[addr] = value; }
  uint16_t read_word(uint16_t addr) const;
  void write_word(uint16_t addr, uint16_t value);

  uint16_t reg(Z80_REG_T r) const;
  void set_reg(Z80_REG_T r, uint16_t value);
  uint16_t pc() const { return z80ex_get_reg(cpu_, regPC); }

  // One whole instruction, its prefixes included, unless the T-states reach
  // `limit` between a prefix and what follows it.
  void step_instruction(uint64_t limit) {
    do {
      cycles_ += static_cast<unsigned>(z80ex_step(cpu_));
    } while (z80ex_last_op_type(cpu_) != 0 && cycles_ < limit);
  }
  // The last step ended inside an instruction (after a prefix byte).
  bool inside_instruction() const { return z80ex_last_op_type(cpu_) != 0; }

  // The RET a served call ends with: PC from the stack, 10 T-states.
  void do_return();

  uint64_t cycles() const { return cycles_; }
  void add_cycles(unsigned t) { cycles_ += t; }

 private:
  static Z80EX_BYTE mem_read(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* self);
  static void mem_write(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* self);
  static Z80EX_BYTE port_read(Z80EX_CONTEXT*, Z80EX_WORD, void*);
  static void port_write(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*);
  static Z80EX_BYTE int_read(Z80EX_CONTEXT*, void*);

  std::array<uint8_t, 0x10000> memory_{};
  Z80EX_CONTEXT* cpu_ = nullptr;
  uint64_t cycles_ = 0;
};

}  // namespace zlrun
