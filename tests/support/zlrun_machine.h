// The same console programs on zlrun, the project's own runner, beside the
// emulated machine: run_com runs every image on both, and holds zlrun's run
// against altairz80's, which stays the independent check.
#pragma once

#include <string>

#include "tests/support/altair_machine.h"

namespace testsupport {

#ifdef ZLRUN_PATH
inline const std::string kZlrun = ZLRUN_PATH;
#else
inline const std::string kZlrun;
#endif

struct ZlrunRun {
  int status = -1;  // zlrun's exit status, -1 when it did not exit normally
  bool timed_out = false;
  std::string console;  // its standard output: what the program wrote
  std::string errors;   // its standard error: how the run ended
};

// Runs the image as program.com in a fresh directory, with the setup's input
// (and the Ctrl-Z behind it, as the emulated machine has it), the CPU check
// of the setup's CPU and a cycle limit that no program within the setup's
// step limit reaches (an instruction takes at most 23 T-states).
ZlrunRun run_com_on_zlrun(const Bytes& image, const MachineSetup& setup);

// Test failures unless zlrun ended as altairz80 did: the same console output
// and a warm boot (status 0); a HALT (status 4) or an 8080 trap (status 5)
// at the same address with the same output; a stop at the step limit by the
// cycle limit (status 2); a run killed at its time limit by the same.
void expect_same_run(const MachineRun& altair, const ZlrunRun& zlrun);

}  // namespace testsupport
