// How a run ends, and the exit status each end gives.
#pragma once

#include <cstdint>
#include <string>

namespace zlrun {

enum class StopKind {
  WarmBoot,       // a jump to 0, RET from the program, or BDOS function 0
  Error,          // bad input or a host file that failed: a message says which
  CycleLimit,     // --max-cycles reached
  Unimplemented,  // a BDOS function or BIOS entry zlrun does not serve
  Halt,           // a HALT instruction
  NotFor8080,     // under --8080, an opcode the 8080 does not have
};

// The exit status of each end; 0 only for a warm boot.
int exit_status(StopKind kind);

struct Stop {
  StopKind kind = StopKind::WarmBoot;
  std::string message;  // empty for a warm boot
};

}  // namespace zlrun
