// Code written for fixed addresses, in a module whose code the linker places.
//
// ASEG (or an ORG before any segment is named) starts absolute code: its
// labels and `$` are the addresses the source gives, and its bytes go into
// the module's code segment from the lowest address that holds a byte on.
// Linked with the code origin at that address, the program is where its
// author put it. Reserved space (DS) below that address only names
// addresses, as page-zero definitions do.
//
// .PHASE addr assembles the lines up to .DEPHASE for addr, where they will
// be copied to run, while their bytes stay where the location counter is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace zlas {

struct AbsoluteCode {
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  uint32_t lowest_byte = kNone;  // this pass: the lowest address given a byte
  uint32_t base = 0;             // from the first pass: the address of code offset 0

  bool has_bytes() const { return lowest_byte != kNone; }
  void note_bytes(uint32_t address) {
    if (address < lowest_byte) lowest_byte = address;
  }
  // The size of the code segment the absolute code fills, up to `highest`.
  uint32_t code_size(uint32_t highest) const { return highest > base ? highest - base : 0; }
};

struct Phase {
  uint16_t origin = 0;  // the address the phased lines are assembled for
  uint32_t start = 0;   // the location counter at .PHASE
  size_t segment = 0;   // the segment it was opened in

  uint16_t address(uint32_t pc) const { return static_cast<uint16_t>(origin + (pc - start)); }
};

}  // namespace zlas
