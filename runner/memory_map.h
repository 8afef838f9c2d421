// Where things lie in the 64 KB of the CP/M machine zlrun emulates.
//
//   0000h  JP to the BIOS warm-boot entry     0005h  JP to the BDOS entry
//   0003h  I/O byte                           0004h  current drive (low nibble), user
//   005Ch  default FCB 1, 006Ch default FCB 2, 0080h command tail and default DMA
//   0100h  the program (transient program area, up to the BDOS)
//   FE00h  the BDOS entry, also the word at 6: the top of the program's memory
//   FF00h  the BIOS jump table (17 entries)
//
// Neither the BDOS nor the BIOS is code: when the program counter reaches one
// of their entries, the call is served by the host and a RET is done.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zlrun {

inline constexpr uint16_t kWarmBootVector = 0x0000;
inline constexpr uint16_t kIoByte = 0x0003;
inline constexpr uint16_t kDriveUser = 0x0004;
inline constexpr uint16_t kBdosVector = 0x0005;
inline constexpr uint16_t kDefaultFcb1 = 0x005C;
inline constexpr uint16_t kDefaultFcb2 = 0x006C;
inline constexpr uint16_t kCommandTail = 0x0080;
inline constexpr uint16_t kDefaultDma = 0x0080;
inline constexpr uint16_t kTpaBase = 0x0100;
inline constexpr uint16_t kBdosEntry = 0xFE00;
inline constexpr uint16_t kBiosBase = 0xFF00;
inline constexpr unsigned kBiosEntries = 17;

// An address as the messages write it: four hexadecimal digits, upper case.
inline std::string hex4(unsigned address) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", address & 0xFFFFu);
  return buf;
}

// The program starts with SP here and a return address of 0 on the stack, so
// a RET from the program is a warm boot. The program must end below it.
inline constexpr uint16_t kInitialSp = kBdosEntry - 2;
inline constexpr uint32_t kProgramRoom = kInitialSp - kTpaBase;
// No image longer than this fits into memory above 0100h at all.
inline constexpr uint32_t kMemoryAboveTpa = 0x10000 - kTpaBase;

}  // namespace zlrun
