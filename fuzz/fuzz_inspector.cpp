// The fuzzed bytes as a file to dump, in full and as a list of names;
// everything the dump writes goes to a null stream.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "inspector/inspector.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enter_scratch_dir(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_file("input", data, size);
  zldump::run_zldump({"input"}, fuzz::null_output(), fuzz::null_output());
  zldump::run_zldump({"-s", "input"}, fuzz::null_output(), fuzz::null_output());
  return 0;
}
