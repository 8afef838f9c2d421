// Programs written against the runtime, built the way a user builds them
// (zlas, then the linker with the installed-layout start-up module and -lrt
// found through CLIB80) and run on the emulated machine.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/altair_machine.h"
#include "tests/support/run_program.h"

namespace runtime_test {

using testsupport::Bytes;
using testsupport::Cpu;
using testsupport::MachineRun;
using testsupport::Sandbox;

struct Program {
  std::string source;                     // the program's module, defining MAIN
  std::vector<std::string> link_options;  // put before the inputs, e.g. {"-s", "8000"}
  std::string input;                      // typed at the console
  Cpu cpu = Cpu::I8080;                   // the library is 8080 code: the 8080 runs it
  bool with_show = true;                  // link the tests' SHOW module too
};

struct Built {
  bool linked = false;
  std::string link_output;                  // the linker's messages
  Bytes image;                              // prog.com
  std::map<std::string, uint16_t> symbols;  // prog.sym: name to address
};

// Assembles the program and the tests' SHOW module, links start.o, the
// program, SHOW (unless with_show is false) and -lrt into prog.com with its listing. A failing step is
// a test failure with the step's output.
Built build(const Sandbox& sb, const Program& p);

// build, then run_com of the image.
MachineRun build_and_run(const Program& p, Built* built = nullptr);

// One call of a routine under test: the registers it is given (any operand
// the assembler takes: a number, BUF+2, a label of the table's data), and
// the line the program prints for it.
struct Call {
  std::string label;  // what the case is, for messages
  std::string hl, de, bc;
  std::string expect;  // without its line end; {NAME} stands for NAME's address
  std::string a = "5AH";
};

struct CallTable {
  std::string routine;
  std::vector<Call> calls;
  std::string after = "CALL SHOWREG";  // what prints the line (tests/runtime/show.asm)
  std::string data;                    // extra DSEG lines: strings and blocks the calls use
  std::string input;
};

// A program that makes each call in turn (RESET first, so BUF starts as
// 'ABCDEFGHIJKLMNOP') and prints its line: the program's source.
std::string call_program(const CallTable& t);

// Runs the table's program and checks every line and the warm boot at the
// end, naming the case of a line that differs.
void expect_calls(const CallTable& t, Cpu cpu = Cpu::I8080);

// `text` with every {NAME} or {NAME+N} (N decimal) replaced by the four hexadecimal digits of NAME's
// address in the listing (a public label of the table's data, `NAME::`).
std::string with_addresses(const std::string& text, const std::map<std::string, uint16_t>& symbols);

// The hexadecimal digits of a 16-bit value as the routines print them.
std::string hex4(uint16_t v);

}  // namespace runtime_test
