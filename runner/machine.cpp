/*
 * Ties libz80ex to the memory array through static callbacks that get the Machine as their last
 * argument. Reads go through mem_read, which hands the opcode fetches that may matter to
 * watched_fetch; what that notes in fetch_ ends the loop in run_until once the step is over.
 */
#include "runner/machine.h"

#include <new>

#include "runner/memory_map.h"
#include "runner/z80_only.h"

namespace zlrun {

Machine::Machine() {
  cpu_ = z80ex_create(mem_read, this, mem_write, this, port_read, this, port_write, this, int_read, this);
  if (!cpu_) throw std::bad_alloc();
}

Machine::~Machine() { z80ex_destroy(cpu_); }

uint16_t Machine::read_word(uint16_t addr) const {
  // At FFFFh the high byte comes from 0000h; the cast makes the address wrap.
  return static_cast<uint16_t>(memory_[addr] | memory_[static_cast<uint16_t>(addr + 1)] << 8);
}

void Machine::write_word(uint16_t addr, uint16_t value) {
  memory_[addr] = static_cast<uint8_t>(value & 0xFF);
  memory_[static_cast<uint16_t>(addr + 1)] = static_cast<uint8_t>(value >> 8);
}

uint16_t Machine::reg(Z80_REG_T r) const { return z80ex_get_reg(cpu_, r); }

void Machine::set_reg(Z80_REG_T r, uint16_t value) { z80ex_set_reg(cpu_, r, value); }

void Machine::do_return() {
  uint16_t sp = reg(regSP);
  set_reg(regPC, read_word(sp));
  set_reg(regSP, static_cast<uint16_t>(sp + 2));
  cycles_ += 10;
}

Z80EX_BYTE Machine::mem_read(Z80EX_CONTEXT*, Z80EX_WORD addr, int m1, void* self) {
  Machine& m = *static_cast<Machine*>(self);
  // The test below may let too many fetches through, since watched_fetch decides, but it must pass
  // each address that is_trap names.
  const uint8_t byte = m.memory_[addr];
  // Only a few fetches need a closer look; every other read is the byte.
  if (m1 && (addr >= kBdosEntry || addr == kWarmBootVector || byte == 0x76 || (m.check_8080_ && z80_only_opcode(byte))))
    return m.watched_fetch(addr);
  return byte;
}

namespace {

bool is_trap(uint16_t addr) {
  if (addr == kWarmBootVector || addr == kBdosEntry) return true;
  // Entries are three bytes apart: FF00h and FF03h are traps, FF04h is not, and the last is FF30h.
  return addr >= kBiosBase && addr < kBiosBase + 3 * kBiosEntries && (addr - kBiosBase) % 3 == 0;
}

}  // namespace

// A fetch after a prefix (CB 76 is BIT 6,(HL)) is no instruction's start.
Z80EX_BYTE Machine::watched_fetch(uint16_t addr) {
  const uint8_t byte = memory_[addr];
  if (z80ex_last_op_type(cpu_) != 0) return byte;
  // Traps come first, so whatever byte the program has put there is not run.
  if (is_trap(addr)) {
    fetch_ = {Fetch::Trap, addr, byte};
    return 0x00;  // NOP
  }
  if (byte == 0x76)
    fetch_ = {Fetch::Halt, addr, byte};
  else if (check_8080_ && z80_only_opcode(byte))
    fetch_ = {Fetch::NotFor8080, addr, byte};
  return byte;
}

void Machine::mem_write(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* self) {
  static_cast<Machine*>(self)->memory_[addr] = value;
}

Z80EX_BYTE Machine::port_read(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }

void Machine::port_write(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}

Z80EX_BYTE Machine::int_read(Z80EX_CONTEXT*, void*) { return 0xFF; }

}  // namespace zlrun
