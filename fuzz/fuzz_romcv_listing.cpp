// The fuzzed bytes as the symbol listing of a fixed image, converted
// in-process: `romcv img.com -.`, which reads img.sym as the default listing,
// and every fourth run `romcv img.com -. -timg.sym`, which reads it through
// option t first (chosen by the input's length, so the bytes stay the
// listing's own).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "romcv/run.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enter_scratch_dir(argc, argv);
  fuzz::write_file("img.com", fuzz::converter_image());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_file("img.sym", data, size);
  if (size % 4 == 3)
    romcv::run_romcv({"romcv", "img.com", "-.", "-timg.sym"}, nullptr, fuzz::null_output());
  else
    romcv::run_romcv({"romcv", "img.com", "-."}, nullptr, fuzz::null_output());
  return 0;
}
