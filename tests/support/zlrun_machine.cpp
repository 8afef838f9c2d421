/*
 * Runs a program image on zlrun in a scratch directory and checks that run against one on
 * altairz80. The first step fills a ZlrunRun from the process status, its output and errors.txt;
 * the second picks, by altairz80's stop text, which status, message and console output zlrun must
 * show.
 */
#include "tests/support/zlrun_machine.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/bounded_process.h"
#include "tests/support/external_tools.h"

namespace testsupport {

namespace {

// The mask keeps the text at four digits, so it fits buf; expect_same_run searches zlrun's
// messages for this spelling, so 0x105 must give "0105".
std::string hex4(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", value & 0xFFFFu);
  return buf;
}

}  // namespace

ZlrunRun run_com_on_zlrun(const Bytes& image, const MachineSetup& setup) {
  ZlrunRun run;
  EXPECT_TRUE(installed(kZlrun, "libz80ex-dev, to build zlrun"));
  // EXPECT_TRUE records a failure but does not return, so an empty path has to leave here, with
  // status still -1.
  if (kZlrun.empty()) return run;
  Sandbox sb;
  sb.write("program.com", image);
  sb.write("input.txt", setup.input + "\x1a");
  std::vector<std::string> args{"--max-cycles", std::to_string(uint64_t{23} * setup.step_limit)};
  if (setup.cpu == Cpu::I8080) args.push_back("--8080");
  args.push_back("program.com");
  BoundedRun r = run_bounded(kZlrun, args, sb.dir(), setup.time_limit, {"input.txt", "errors.txt"});
  run.status = r.status;
  run.timed_out = r.timed_out;
  run.console = r.output;
  if (sb.exists("errors.txt")) run.errors = to_string(sb.read("errors.txt"));
  return run;
}

void expect_same_run(const MachineRun& altair, const ZlrunRun& zlrun) {
  const std::string both = "altairz80 stopped with \"" + altair.stop + "\" at " + hex4(altair.pc) +
                           "h; zlrun's status " + std::to_string(zlrun.status) + ", its messages:\n" + zlrun.errors;
  // Tested before the stop text, since a killed run has no stop to compare.
  if (altair.timed_out) {
    EXPECT_TRUE(zlrun.timed_out || zlrun.status == 2) << both;
  } else if (altair.warm_boot()) {
    EXPECT_EQ(zlrun.status, 0) << both;
    EXPECT_EQ(zlrun.console, altair.console) << both;
  } else if (altair.stop == "HALT instruction") {
    EXPECT_EQ(zlrun.status, 4) << both;
    EXPECT_NE(zlrun.errors.find("HALT at " + hex4(altair.pc) + "h"), std::string::npos) << both;
    EXPECT_EQ(zlrun.console, altair.console) << both;
  } else if (altair.stop == "Invalid Opcode") {
    EXPECT_EQ(zlrun.status, 5) << both;
    EXPECT_NE(zlrun.errors.find(" at " + hex4(altair.pc) + "h is not an 8080 instruction"), std::string::npos) << both;
    EXPECT_EQ(zlrun.console, altair.console) << both;
  } else if (altair.stop == "Step expired") {
    // Console output is not compared: one limit counts steps and the other cycles, so the two runs
    // are cut off at different points.
    EXPECT_EQ(zlrun.status, 2) << both;
  } else {
    ADD_FAILURE() << "altairz80 stopped in a way zlrun has no counterpart for; " << both;
  }
}

}  // namespace testsupport
