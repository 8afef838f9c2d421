// The fixed root program of the linker targets, linked by the linker itself.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fuzz/fuzz_support.h"
#include "linker/driver.h"
#include "linker/link_context.h"

namespace fuzz {

namespace {

// Writing an output puts the format library's clean-up handler on every
// signal still at its default. Linked here, before libFuzzer sets up its
// own handlers, it would take SIGALRM (the timeout check), SIGINT and the
// rest from libFuzzer, which leaves a signal that has a handler alone: the
// first timeout check would end the run. The plain handlers go back to the
// default; the sanitizers' (with SA_SIGINFO) stay.
void leave_signals_to_libfuzzer() {
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF,
                  SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO)) continue;
    if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) std::signal(sig, SIG_DFL);
  }
}

}  // namespace

Bytes write_fixed_inputs_and_link_root() {
  write_file("main.o", program_object());
  write_file("rt.lib", runtime_library());
  write_file("rt.o", runtime_object());
  write_file("ovl.o", overlay_object());
  {
    linker::LinkContext ctx;
    ctx.out = null_output();
    if (linker::run_link(ctx, {"-r", "-o", "root.com", "main.o", "rt.lib"}) != 0) {
      std::fprintf(stderr, "the fixed root program does not link\n");
      std::abort();
    }
  }
  Bytes rsm = read_file("root.rsm");
  std::error_code ec;
  std::filesystem::remove("root.com", ec);
  std::filesystem::remove("root.rsm", ec);
  leave_signals_to_libfuzzer();
  return rsm;
}

}  // namespace fuzz
