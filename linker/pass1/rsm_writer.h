// The root-symbol module: a module with no code whose symbol records carry the
// final addresses of the root program's global symbols, and whose header
// carries the root program's memory extent.
#pragma once

namespace linker {

struct LinkContext;

void write_rsm_file(LinkContext& ctx);

}  // namespace linker
