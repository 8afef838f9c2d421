// An emulated machine for console programs: simh's altairz80 with the
// program's com image at 0x100, a console handler of our own behind the
// system-call jump at address 5 (tests/support/console_handler.asm) and a
// HALT at address 0, where a warm boot or a return from the program ends up.
// Every run is bounded: by the HALT, by a number of instructions and by a
// time limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "tests/support/run_program.h"

namespace testsupport {

enum class Cpu { I8080, Z80 };

struct MachineSetup {
  Cpu cpu = Cpu::Z80;  // under the 8080 an opcode it lacks stops the run
  // What is typed at the console, read by system calls 1 and 10; the Enter
  // key is "\r". A Ctrl-Z (1Ah) follows it, as at the end of a CP/M file.
  std::string input;
  uint32_t step_limit = 20'000'000;  // at most kMaxSteps
  std::chrono::milliseconds time_limit{20'000};
  // The same image runs on zlrun too, which must end as altairz80 does
  // (tests/support/zlrun_machine.h). Only tests of the emulated machine's
  // own handler turn it off.
  bool also_on_zlrun = true;
};

struct MachineRun {
  std::string console;  // everything the program wrote to the console
  std::string stop;     // the simulator's reason for stopping, e.g. "HALT instruction"
  uint16_t pc = 0;      // where it stopped (a HALT's own address)
  bool timed_out = false;
  std::string log;  // the simulator's whole session, for messages

  // The program ended by returning, or through system call 0, at the HALT at 0.
  bool warm_boot() const { return !timed_out && stop == "HALT instruction" && pc == 0; }
};

// The simulator counts steps in a signed 32-bit number.
inline constexpr uint32_t kMaxSteps = 0x7FFFFFFF;

// Where the console handler sits; its address is also the word at 6, the top
// of the memory a program may use. The program starts with SP just below it
// and a return address of 0 on the stack.
inline constexpr uint16_t kHandlerBase = 0xFE00;

// The handler's bytes, for kHandlerBase.
const Bytes& console_handler();

// Runs the com image and returns what happened. With also_on_zlrun the image
// runs on zlrun as well, and a test failure says where zlrun ended otherwise.
MachineRun run_com(const Bytes& image, const MachineSetup& setup = {});

}  // namespace testsupport
