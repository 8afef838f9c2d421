/*
 * Carries one run from the command words to the exit status. The options are parsed, the drive
 * folders checked, the program read and load_machine lays it out in memory; a fault in any of
 * these ends the run with status 1 before an instruction executes. run_program then alternates
 * between the CPU and the BDOS and BIOS services until a Stop comes out, whose message goes to err
 * and whose kind gives the status.
 */
#include "runner/zlrun.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "runner/bdos.h"
#include "runner/console.h"
#include "runner/host_files.h"
#include "runner/machine.h"
#include "runner/memory_map.h"
#include "runner/options.h"
#include "runner/program_loader.h"
#include "runner/stop.h"
#include "z80link/version.h"

namespace zlrun {

namespace {

std::optional<std::string> check_drives(const Options& options) {
  for (size_t d = 0; d < options.drives.size(); ++d) {
    if (!options.drives[d]) continue;
    std::error_code ec;
    // The error_code form answers false for a missing or unreachable path instead of throwing.
    if (!std::filesystem::is_directory(*options.drives[d], ec))
      return std::string("drive ") + static_cast<char>('A' + d) + ": " + *options.drives[d] + " is no folder";
  }
  return std::nullopt;
}

// Runs the CPU until the program ends: the machine stops at the fetch of a
// trap address (0 is the warm boot, the BDOS and BIOS entries are served and
// the program goes on), of a HALT, of an opcode the 8080 lacks under
// --8080, and at the cycle limit.
Stop run_program(Machine& m, Bdos& bdos, const Options& options) {
  // A limit of 0 becomes the largest count, so the loop needs no second case for an unlimited run.
  const uint64_t limit = options.max_cycles ? options.max_cycles : UINT64_MAX;
  m.check_8080(options.i8080);
  for (;;) {
    const Machine::Fetch f = m.run_until(limit);
    switch (f.kind) {
      case Machine::Fetch::None:
        return Stop{StopKind::CycleLimit, "stopped at the limit of " + std::to_string(options.max_cycles) +
                                              " T-states (--max-cycles), PC " + hex4(m.pc()) + "h"};
      case Machine::Fetch::Halt: return Stop{StopKind::Halt, "HALT at " + hex4(f.addr) + "h"};
      case Machine::Fetch::NotFor8080: {
        char op[8];
        std::snprintf(op, sizeof op, "%02X", f.opcode);
        return Stop{StopKind::NotFor8080,
                    "opcode " + std::string(op) + "h at " + hex4(f.addr) + "h is not an 8080 instruction"};
      }
      case Machine::Fetch::Trap:
        if (f.addr == kWarmBootVector) return Stop{StopKind::WarmBoot, ""};
        // The BIOS entries are three-byte jumps, so the distance from kBiosBase divided by 3 is
        // the entry's number: kBiosBase + 6 is entry 2. A service that returns no Stop lets the
        // loop resume the CPU.
        if (auto stop = f.addr == kBdosEntry ? bdos.call() : bdos.bios((f.addr - kBiosBase) / 3u)) return *stop;
        break;
    }
  }
}

}  // namespace

int run_zlrun(const std::vector<std::string>& words, int input, std::FILE* out, std::FILE* err) {
  Options options;
  auto fail = [&](const std::string& text) {
    std::fprintf(err, "zlrun: %s\n", text.c_str());
    return 1;
  };
  if (auto fault = parse_options(words, options)) return fail(*fault);
  auto finish_output = [&] {
    // Buffered text may fail only when it is flushed, and ferror also catches a write that failed
    // before.
    if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
    return fail(std::string("cannot write standard output: ") + std::strerror(errno));
  };
  if (options.help) {
    std::fputs(kUsage, out);
    return finish_output();
  }
  if (options.version) {
    std::fprintf(out, "zlrun (z80link) %s\n", Z80LINK_VERSION);
    return finish_output();
  }
  if (auto fault = check_drives(options)) return fail(*fault);
  std::vector<uint8_t> image;
  if (auto fault = read_program(program_path(options.program), image)) return fail(*fault);

  Machine machine;
  if (auto fault = load_machine(machine, image, options.arguments)) return fail(*fault);
  Stop stop;
  std::optional<std::string> write_failure;
  {
    Console console(input, out);
    HostFiles files(machine, options.drives);
    Bdos bdos(machine, console, files, err, options.trace);
    stop = run_program(machine, bdos, options);
    // Flushed before the failure is read, so that a fault in the last output is seen too.
    console.flush();
    write_failure = console.write_failure();
  }
  if (!stop.message.empty()) std::fprintf(err, "zlrun: %s\n", stop.message.c_str());
  if (options.cycles) std::fprintf(err, "zlrun: %" PRIu64 " T-states\n", machine.cycles());
  // Output the program wrote last, that the run's end could not write out.
  if (write_failure && stop.kind != StopKind::Error) {
    // The 1 that fail returns is dropped here: a HALT keeps its status 4, and only a warm boot's 0
    // turns into 1.
    fail("cannot write standard output: " + *write_failure);
    if (stop.kind == StopKind::WarmBoot) return 1;
  }
  return exit_status(stop.kind);
}

}  // namespace zlrun
