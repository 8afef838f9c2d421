// The fuzzed bytes as an object file, a library or a root-symbol module,
// linked in-process beside the fixed inputs (see fuzz_support.h for how the
// first bytes choose the role and the options).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "linker/driver.h"
#include "linker/link_context.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enter_scratch_dir(argc, argv);
  fuzz::Bytes rsm = fuzz::write_fixed_inputs_and_link_root();
  fuzz::write_file("root.rsm", rsm);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LinkRequest r = fuzz::decode_link_input(data, size);
  fuzz::write_file(r.file_name, r.file, r.file_size);
  linker::LinkContext ctx;
  ctx.out = fuzz::null_output();
  linker::run_link(ctx, r.words);
  return 0;
}
