// machine_run PROGRAM.com [STEPS]: runs the com program on the emulated
// machine of the tests (simh's altairz80, tests/support/altair_machine) and
// prints what it wrote to the console; the exit status is 0 when it ended at
// the warm boot, 2 when it did not (the stop is then on standard error).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/altair_machine.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: machine_run PROGRAM.com [STEPS]\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const testsupport::Bytes image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.eof() && in.fail()) {
    std::fprintf(stderr, "machine_run: cannot read %s\n", argv[1]);
    return 1;
  }
  testsupport::MachineSetup setup;
  setup.step_limit = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 200'000'000;
  setup.time_limit = std::chrono::milliseconds(60'000);
  const testsupport::MachineRun run = testsupport::run_com(image, setup);
  std::fwrite(run.console.data(), 1, run.console.size(), stdout);
  if (run.warm_boot()) return 0;
  std::fprintf(stderr, "machine_run: stopped: %s at %04X%s\n", run.stop.c_str(), run.pc,
               run.timed_out ? " (timed out)" : "");
  return 2;
}
