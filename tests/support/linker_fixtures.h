// Fixtures shared by the linker's end-to-end tests: the standard program
// prog.o and what a link of it is expected to leave, the fixed texts the
// linker prints, and a check of every file a link leaves behind.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"

namespace linkfix {

using testsupport::Bytes;
using testsupport::RunResult;
using testsupport::Sandbox;

inline const std::string kBanner = "C Linker Vers. 1.06D\n";

// The summary line printed between the passes.
std::string summary_line(uint16_t base, uint16_t code, uint16_t data, uint16_t udata, uint32_t total);

// Listing lines as the linker writes them: four upper-case digits, a blank,
// the name, CR LF.
std::string listing(const std::vector<std::pair<uint16_t, std::string>>& symbols);

// An image of `size` bytes that starts at target address `base`: zero except
// for the pieces, each placed at its target address.
Bytes image_at(uint16_t base, size_t size, const std::vector<std::pair<uint16_t, Bytes>>& pieces);

// A module whose code begins with the global code symbol `symbol`, holding
// `code_bytes` bytes of code (0x00, 0x01, ...) and `data_bytes` bytes of data
// (0x80, 0x81, ...), and declaring `udata_bytes` of uninitialised data.
objbuild::Module code_module(const std::string& name, const std::string& symbol, uint16_t code_bytes,
                             uint16_t data_bytes = 0, uint16_t udata_bytes = 0);

// Modules that together refer to `count` distinct names that nothing defines,
// U0000000, U0000001, ... in that order, 4096 to a module.
std::vector<objbuild::Module> undefined_references(uint32_t count);
// The name of the n-th of them.
std::string undefined_name(uint32_t n);

// The standard program, prog.o, one module PROG:
//   code (4 bytes): start: LD SP,STKTOP; RET
//   data (2 bytes): the word $MEMRY, which pass 2 fills with the first free
//                   address above the uninitialised data
//   udata: 6 bytes
// STKTOP is referenced and defined by nothing, so it takes the -s value.
objbuild::Module prog_module();
inline const std::string kProg = "prog.o";

// Where a link placed prog.o, and so what it leaves behind.
struct ProgLayout {
  uint16_t base = 0x100;
  uint16_t code = 0x103;   // code origin
  uint16_t data = 0x108;   // data origin
  uint16_t udata = 0x10A;  // udata origin
  uint16_t stktop = 0;     // value of STKTOP
  uint16_t memry_add = 0;  // added to the first free address in $MEMRY
  bool jump = true;        // the image starts with a jump to the code (com)
  std::string output = "prog.com";
};

std::string prog_summary(const ProgLayout& l);
Bytes prog_image(const ProgLayout& l);
std::string prog_listing(const ProgLayout& l);
Bytes prog_rsm(const ProgLayout& l);
// The verbose lines of a link of prog.o around the summary line, for the
// com format and a base of 0x100.
inline const std::string kProgVerboseBefore = "pass1 module: prog.o\npass2 (30)\nFormat 'com' (0),  Cpuid: 1\n";
inline const std::string kProgVerboseAfter =
    "Cbase: ffffff00,  Dbase: ffffff00\npass2 reading: prog.o\npass2 cleanup\n";

// The side file next to an output: everything from the output name's last
// "." replaced by the extension, or the extension appended.
std::string side_name(const std::string& output, const std::string& extension);

// Checks that the sandbox holds exactly the inputs and the outputs, and each
// output byte for byte.
void expect_files(const Sandbox& sb, const std::vector<std::string>& inputs,
                  const std::map<std::string, Bytes>& outputs);

}  // namespace linkfix
