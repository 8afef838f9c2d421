// SDCC's own chain as the reference: its compiler (sdcc -mz80 -S), its
// assembler (sdasz80) and its linker (sdldz80), all from Debian, run at test
// time; and the readers of what they write (the .rel object text, the Intel
// hex image).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace sdcctest {

using testsupport::Bytes;
using testsupport::Sandbox;

inline const std::string kSdcc = SDCC_PATH;
inline const std::string kSdasz80 = SDASZ80_PATH;
inline const std::string kSdldz80 = SDLDZ80_PATH;
inline const std::string kLibrarySources = "/usr/share/sdcc/lib/src";

// Sources of the library the compiler refuses for the Z80: written for the
// 8051 (its headers, storage classes and registers), or replaced in the Z80
// port by assembly of its own (memmove.s, strcpy.s, strlen.s, abs.s, whose
// declarations in the headers the C versions contradict). Then sources
// sdasz80 refuses: 8051 instructions in inline assembly.
inline const std::set<std::string> kOtherPortsC = {
    "printf_fast.c", "printfl.c",  "ser_ir.c",   "ser_ir_cts_rts.c", "serial.c", "_autobaud.c",
    "_bp.c",         "_gptrget.c", "_gptrput.c", "_heap.c",          "_ser.c",   "_spx.c",
    "bpx.c",         "_memmove.c", "_strcpy.c",  "_strlen.c",        "abs.c"};
inline const std::set<std::string> kOtherPortsAsm = {"_decdptr.c", "_gptrgetc.c", "_setjmp.c"};

// The bytes of a file outside the sandbox.
Bytes read_file(const std::string& path);

// `sdcc -mz80 --std-c11 -S` of the C file `c_path` into `asm_name` in the
// sandbox; the compiler's messages when it fails.
std::optional<std::string> compile(const Sandbox& sb, const std::string& c_path, const std::string& asm_name);

// What sdasz80 says of a module: its areas in the order it made them, with
// their sizes, and the names it defines and the names it refers to.
struct RelArea {
  std::string name;
  uint32_t size = 0;
  bool absolute = false;
};
struct RelModule {
  std::vector<RelArea> areas;
  std::vector<std::string> defined;
  std::vector<std::string> referenced;
};

// Assembles `asm_name` with `sdasz80 -g` (names used but not defined are
// external, as the compiler asks) into `rel_name`; false with its messages.
bool sdas(const Sandbox& sb, const std::string& asm_name, const std::string& rel_name, std::string& messages);
RelModule read_rel(const std::string& text);

// Links with sdldz80, every area at the address given, every name in
// `globals` defined as the value given, into out.ihx; the memory it writes
// (address -> byte; empty when the link has no byte), or nothing with the
// linker's messages in `messages`.
std::optional<std::map<uint32_t, uint8_t>> sdld(const Sandbox& sb, const std::vector<std::string>& rels,
                                                const std::map<std::string, uint32_t>& bases,
                                                const std::map<std::string, uint32_t>& globals, std::string& messages);

// The bytes of an Intel hex text by address; nothing when a record is bad.
std::optional<std::map<uint32_t, uint8_t>> read_intel_hex(const std::string& text);

}  // namespace sdcctest
