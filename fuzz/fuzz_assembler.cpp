// The fuzzed bytes are a source file, fuzz.asm, assembled in-process with a
// listing, an include directory and a symbol defined on the command line.
// Beside it lies inc.asm for INCLUDE to find; fuzz.asm may include itself.
// A source whose first statement is SDCC's (.module, .area...) is assembled
// in that dialect, as zlas chooses it, and so is every third input. Any
// other is assembled again without a listing, where the second pass takes
// the lines the first settled instead of reading them again: the module,
// the errors and the warnings must be the same.
#include <cstddef>
#include <cstdint>

#include <string_view>

#include "asm/assembler.h"
#include "asm/asxxxx_assembler.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enter_scratch_dir(argc, argv);
  fuzz::write_file("inc.asm", fuzz::Bytes{'I', 'N', 'C', ' ', 'E', 'Q', 'U', ' ', '1', '\n', ' ', 'D', 'B', ' ', 'I',
                                          'N', 'C', '\n'});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_file("fuzz.asm", data, size);
  zlas::Options options;
  options.source = "fuzz.asm";
  options.output = "fuzz.o";
  options.want_listing = true;
  options.listing = "fuzz.lst";
  options.include_dirs = {"."};
  options.defines = {{"FUZZ", "1"}, {"EMPTY", ""}};
  options.dialect = size % 2 ? zlas::Dialect::Z80 : zlas::Dialect::I8080;
  options.work_budget = 2000;  // a runaway repeat ends as it would at the full budget, only sooner
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size % 3 == 2 || zlas::looks_like_asxxxx(text)) {
    options.sdcc = true;
    zlas::assemble_asxxxx(options);
  } else {
    const zlas::AssemblyResult listed = zlas::assemble(options);
    options.want_listing = false;
    const zlas::AssemblyResult plain = zlas::assemble(options);
    if (plain.object != listed.object || plain.errors != listed.errors || plain.warnings != listed.warnings)
      __builtin_trap();
  }
  return 0;
}
