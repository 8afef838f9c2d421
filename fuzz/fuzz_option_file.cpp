// The fuzzed bytes as the option file of `linker -f opts`, beside a fixed set
// of valid inputs. The scratch directory is emptied and the fixed inputs are
// written again before every run, since an option file may name any file of
// the directory as an output.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "fuzz/fuzz_support.h"
#include "linker/driver.h"
#include "linker/link_context.h"

namespace {

struct FixedFile {
  const char* name;
  fuzz::Bytes bytes;
};
std::vector<FixedFile> fixed_files;

void reset_directory() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) std::filesystem::remove_all(entry.path(), ec);
  for (const FixedFile& f : fixed_files) fuzz::write_file(f.name, f.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enter_scratch_dir(argc, argv);
  fuzz::Bytes rsm = fuzz::write_fixed_inputs_and_link_root();
  fixed_files = {{"main.o", fuzz::program_object()},
                 {"rt.lib", fuzz::runtime_library()},
                 {"rt.o", fuzz::runtime_object()},
                 {"ovl.o", fuzz::overlay_object()},
                 {"root.rsm", rsm}};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzz::option_file_acceptable(data, size)) return -1;
  reset_directory();
  fuzz::write_file("opts", data, size);
  linker::LinkContext ctx;
  ctx.out = fuzz::null_output();
  linker::run_link(ctx, {"-f", "opts"});
  return 0;
}
