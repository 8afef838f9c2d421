// The fuzzed bytes split into a choice of command line, an image, its .sym
// listing, an option string and the menu's input (see fuzz_support.h),
// converted in-process; messages, and the records unless a named output is
// chosen, go to a null stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "romcv/run.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enter_scratch_dir(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RomcvRequest r = fuzz::decode_romcv_input(data, size);
  fuzz::write_file("img.com", r.image);
  fuzz::write_file("img.sym", r.listing);
  fuzz::write_file("menu", r.menu);
  std::FILE* in = std::fopen("menu", "rb");
  romcv::run_romcv(r.args, in, fuzz::null_output());
  std::fclose(in);
  return 0;
}
