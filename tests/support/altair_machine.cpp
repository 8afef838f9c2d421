#include "tests/support/altair_machine.h"

#include <cstdio>
#include <stdexcept>

#include "tests/support/bounded_process.h"
#include "tests/support/external_tools.h"
#include "tests/support/zlrun_machine.h"

namespace testsupport {

const Bytes& console_handler() {
  // tests/support/console_handler.asm, assembled for 0FE00h.
  static const Bytes bytes = {
      0x79, 0xFE, 0x02, 0xCA, 0x20, 0xFE, 0xFE, 0x09, 0xCA, 0x24, 0xFE, 0xFE,  //
      0x01, 0xCA, 0x46, 0xFE, 0xFE, 0x0A, 0xCA, 0x55, 0xFE, 0xFE, 0x0B, 0xCA,  //
      0x4D, 0xFE, 0xB7, 0xCA, 0x00, 0x00, 0xAF, 0xC9, 0x7B, 0xD3, 0x11, 0xC9,  //
      0x1A, 0xFE, 0x24, 0xC8, 0xD3, 0x11, 0x13, 0xC3, 0x24, 0xFE, 0x3A, 0x7F,  //
      0xFE, 0xB7, 0xC2, 0x40, 0xFE, 0xDB, 0x10, 0x1F, 0xD2, 0x40, 0xFE, 0xDB,  //
      0x11, 0xFE, 0x1A, 0xC0, 0x3E, 0x1A, 0x32, 0x7F, 0xFE, 0xC9, 0xCD, 0x2E,  //
      0xFE, 0xD3, 0x11, 0x6F, 0xC9, 0xDB, 0x10, 0xE6, 0x01, 0xC8, 0x3E, 0xFF,  //
      0xC9, 0x62, 0x6B, 0x46, 0x23, 0xE5, 0x0E, 0x00, 0xCD, 0x2E, 0xFE, 0xFE,  //
      0x0D, 0xCA, 0x78, 0xFE, 0xFE, 0x1A, 0xCA, 0x78, 0xFE, 0x57, 0x79, 0xB8,  //
      0xD2, 0x5C, 0xFE, 0x7A, 0xD3, 0x11, 0x23, 0x77, 0x0C, 0xC3, 0x5C, 0xFE,  //
      0x3E, 0x0D, 0xD3, 0x11, 0xE1, 0x71, 0xC9, 0x00,
  };
  return bytes;
}

namespace {

// Lines the session log carries around the run, so that the program's
// console output can be cut out of the simulator's own messages.
const std::string kRunStarts = "=== run starts ===";
const std::string kRunEnds = "=== run ends ===";

std::string hex4(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%x", value & 0xFFFFu);
  return buf;
}

// The simulator's command file. The console log records, in order, what the
// commands print and what the program writes to the console.
std::string command_file(const MachineSetup& setup) {
  std::string base = hex4(kHandlerBase);
  std::string stack = hex4(kHandlerBase - 2u);
  std::string c;
  c += setup.cpu == Cpu::Z80 ? "set cpu z80\n" : "set cpu 8080\n";
  c += "set cpu itrap\nset cpu stoponhalt\nset cpu noaltairrom\nset cpu nommu\n";
  c += "set sio nomap\nset sio tty\nset sio bell\nset sio nosleep\nset sio quiet\n";
  c += "load program.com 100\n";
  c += "load handler.bin " + base + "\n";
  c += "d 0 76\n";  // warm boot: HALT
  c += "d 5 c3\nd 6 " + hex4(kHandlerBase & 0xFF) + "\nd 7 " + hex4(kHandlerBase >> 8) + "\n";
  c += "d " + stack + " 0\nd " + hex4(kHandlerBase - 1u) + " 0\n";  // return address 0
  c += "d sp " + stack + "\n";
  // Addresses with a leading 0: "d af 58" would set the register AF.
  c += "d 080 " + hex4(static_cast<unsigned>(setup.command_tail.size())) + "\n";
  for (size_t i = 0; i < setup.command_tail.size(); ++i)
    c += "d 0" + hex4(0x81u + static_cast<unsigned>(i)) + " " +
         hex4(static_cast<unsigned char>(setup.command_tail[i])) + "\n";
  c += "attach sio input.txt\n";
  c += "set console log=session.log\n";
  c += "echo " + kRunStarts + "\n";
  c += "d pc 100\n";
  c += "step " + std::to_string(setup.step_limit) + "\n";
  c += "echo " + kRunEnds + "\n";
  c += "e hl\n";
  c += "exit\n";
  return c;
}

// Cuts the log into the console output and the stop line that follows it:
//   === run starts ===\n <console> \n<reason>, PC: <hex> (<instruction>)\n === run ends ===
void read_session(const std::string& log, MachineRun& run) {
  auto start = log.find(kRunStarts + "\n");
  auto end = log.rfind(kRunEnds);
  if (start == std::string::npos || end == std::string::npos || end < start) return;
  start += kRunStarts.size() + 1;
  std::string body = log.substr(start, end - start);
  if (!body.empty() && body.back() == '\n') body.pop_back();
  auto stop_line = body.rfind('\n');
  if (stop_line == std::string::npos) return;
  run.console = body.substr(0, stop_line);
  std::string stop = body.substr(stop_line + 1);
  auto pc = stop.find(", PC: ");
  run.stop = stop.substr(0, pc);
  if (pc != std::string::npos) run.pc = static_cast<uint16_t>(std::stoul(stop.substr(pc + 6), nullptr, 16));
  auto hl = log.find("HL:\t", end);
  if (hl != std::string::npos) run.hl = static_cast<uint16_t>(std::stoul(log.substr(hl + 4), nullptr, 16));
}

}  // namespace

MachineRun run_com(const Bytes& image, const MachineSetup& setup) {
  if (image.size() > kHandlerBase - 0x100u - 2u) throw std::invalid_argument("com image too large");
  if (setup.step_limit > kMaxSteps) throw std::invalid_argument("step limit too large");
  if (setup.command_tail.size() > 127) throw std::invalid_argument("command tail too long");
  Sandbox sb;
  sb.write("program.com", image);
  sb.write("handler.bin", console_handler());
  sb.write("input.txt", setup.input + "\x1a");
  sb.write("machine.sim", command_file(setup));

  BoundedRun sim = run_bounded(kAltairz80, {"-q", "machine.sim"}, sb.dir(), setup.time_limit);
  MachineRun run;
  run.timed_out = sim.timed_out;
  if (sb.exists("session.log"))
    run.log = to_string(sb.read("session.log"));
  else
    run.log = sim.output;
  read_session(run.log, run);
  if (setup.also_on_zlrun) expect_same_run(run, run_com_on_zlrun(image, setup));
  return run;
}

}  // namespace testsupport
