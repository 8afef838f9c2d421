// The fuzzed bytes as what the interactive menu reads from standard input:
// `romcv img.com -. -?` beside a fixed image and its listing, converted
// in-process. Menu lines may ask for the menu again, name listings (which
// can only be files of the scratch directory: a name after t holds no
// directory separator) and end the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "romcv/run.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enter_scratch_dir(argc, argv);
  fuzz::write_file("img.com", fuzz::converter_image());
  fuzz::write_file("img.sym", fuzz::converter_listing());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_file("menu", data, size);
  std::FILE* in = std::fopen("menu", "rb");
  romcv::run_romcv({"romcv", "img.com", "-.", "-?"}, in, fuzz::null_output());
  std::fclose(in);
  return 0;
}
