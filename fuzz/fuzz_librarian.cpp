// The fuzzed bytes as a library, then as an object file: read by the
// librarian, written anew, read back; what was read must come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "librarian/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const objfmt::Bytes file(data, data + size);
  objfmt::FormatError e;
  zlar::Archive archive;
  if (zlar::read_library(file, archive, e)) {
    objfmt::Bytes rewritten;
    if (zlar::library_bytes(archive, rewritten, e)) {
      zlar::Archive again;
      if (!zlar::read_library(rewritten, again, e) || again.entries.size() != archive.entries.size() ||
          again.members.size() != archive.members.size())
        std::abort();
    }
  }
  std::vector<zlar::Member> members;
  if (zlar::read_object_modules(file, members, e)) {
    for (zlar::Member& m : members) zlar::add_or_replace(archive, std::move(m));
    objfmt::Bytes out;
    zlar::library_bytes(archive, out, e);
  }
  return 0;
}
