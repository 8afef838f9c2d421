// The fixed root program of the linker targets, linked by the linker itself.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fuzz/fuzz_support.h"
#include "linker/driver.h"
#include "linker/link_context.h"

namespace fuzz {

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
  return rsm;
}

}  // namespace fuzz
