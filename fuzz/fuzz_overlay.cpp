// The fuzzed bytes as the root-symbol module of an overlay link: the fixed
// overlay ovl.o (it defines .ovbgn and calls main and exit of its root) is
// linked against them with the listing and a root-symbol module of its own:
// `linker -t -r -o out.ovr ovl.o fuzz.rsm`.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "linker/driver.h"
#include "linker/link_context.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enter_scratch_dir(argc, argv);
  fuzz::write_fixed_inputs_and_link_root();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_file("fuzz.rsm", data, size);
  linker::LinkContext ctx;
  ctx.out = fuzz::null_output();
  linker::run_link(ctx, {"-t", "-r", "-o", "out.ovr", "ovl.o", "fuzz.rsm"});
  return 0;
}
