// The independent programs the tests hold our output against: simh's
// altairz80 (the emulated machine), z80asm (a second assembler), objcopy and
// srec_cat (two readers of Intel hex). The build looks them up; a test that
// needs one fails, naming the Debian package, when it is not installed.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace testsupport {

inline const std::string kAltairz80 = ALTAIRZ80_PATH;
inline const std::string kZ80asm = Z80ASM_PATH;
inline const std::string kObjcopy = OBJCOPY_PATH;
inline const std::string kSrecCat = SREC_CAT_PATH;

// Success when `path` names an installed program; else a failure that says
// which Debian package provides it.
testing::AssertionResult installed(const std::string& path, const std::string& package);

// What z80asm makes of `source` (Zilog mnemonics): the bytes from its first
// ORG on. A failure to assemble is reported as a test failure and gives no bytes.
Bytes z80asm_assemble(const Sandbox& sb, const std::string& source);

// The memory that the Intel hex file `hex_name` (in the sandbox) describes,
// as two independent readers see it, gaps filled with zeros. objcopy gives it
// from the lowest address the records hold; srec_cat from `base`, whatever
// the records hold.
Bytes objcopy_read_hex(const Sandbox& sb, const std::string& hex_name);
Bytes srec_cat_read_hex(const Sandbox& sb, const std::string& hex_name, uint16_t base);

}  // namespace testsupport
