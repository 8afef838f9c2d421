// The fuzzed bytes as a library, directory and modules alike, searched for
// the fixed program main.o: `linker -t -o out.com main.o fuzz.lib fuzz.lib`.
// The second mention runs a second search over the whole directory, as a
// user does for modules listed after the ones that need them.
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
  fuzz::write_file("fuzz.lib", data, size);
  linker::LinkContext ctx;
  ctx.out = fuzz::null_output();
  linker::run_link(ctx, {"-t", "-o", "out.com", "main.o", "fuzz.lib", "fuzz.lib"});
  return 0;
}
