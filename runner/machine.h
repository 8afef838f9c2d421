// The CPU and its 64 KB of memory: libz80ex's Z80 on a flat memory array.
// I/O ports read FFh and ignore what is written; no interrupts come.
//
// The machine watches the opcode fetches that begin an instruction: one at
// a trap address (0, the BDOS entry, a BIOS entry) gets a NOP in place of
// its byte, so that nothing of the program's state changes before the run
// serves the call; a HALT, and under the 8080 check an opcode the 8080
// lacks, are noted where they stand. Either ends run_until.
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

  struct Fetch {
    enum Kind : uint8_t { None, Trap, Halt, NotFor8080 };
    Kind kind = None;
    uint16_t addr = 0;   // where the instruction begins
    uint8_t opcode = 0;  // its first byte
  };

  // Under the 8080 check, an opcode the 8080 lacks ends run_until.
  void check_8080(bool on) { check_8080_ = on; }

  // Runs until a fetch meets a trap, a HALT or an opcode the check refuses
  // (the trap's NOP is not counted), or until the T-states reach `limit`
  // (a Fetch of kind None).
  Fetch run_until(uint64_t limit) {
    fetch_ = {};
    while (fetch_.kind == Fetch::None && cycles_ < limit) cycles_ += static_cast<unsigned>(z80ex_step(cpu_));
    if (fetch_.kind == Fetch::Trap) cycles_ -= 4;
    return fetch_;
  }

  // The RET a served call ends with: PC from the stack, 10 T-states.
  void do_return();

  uint64_t cycles() const { return cycles_; }
  void add_cycles(unsigned t) { cycles_ += t; }

 private:
  static Z80EX_BYTE mem_read(Z80EX_CONTEXT*, Z80EX_WORD addr, int m1, void* self);
  Z80EX_BYTE watched_fetch(uint16_t addr);
  static void mem_write(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* self);
  static Z80EX_BYTE port_read(Z80EX_CONTEXT*, Z80EX_WORD, void*);
  static void port_write(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*);
  static Z80EX_BYTE int_read(Z80EX_CONTEXT*, void*);

  std::array<uint8_t, 0x10000> memory_{};
  Z80EX_CONTEXT* cpu_ = nullptr;
  uint64_t cycles_ = 0;
  bool check_8080_ = false;
  Fetch fetch_;
};

}  // namespace zlrun
