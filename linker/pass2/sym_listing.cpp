#include "linker/pass2/sym_listing.h"

#include <cstdio>
#include <cstring>

#include "linker/diagnostics.h"
#include "linker/link_context.h"

namespace linker {

void write_sym_lines(LinkContext& ctx, SymbolEntry* head) {
  for (SymbolEntry* e = head; e; e = e->next) {
    if (e->unnamed()) continue;
    char line[24];
    int n = std::snprintf(line, sizeof line, "%04X %.8s\r\n", static_cast<unsigned>(e->value),
                          reinterpret_cast<const char*>(e->name.data()));
    if (std::fwrite(line, 1, static_cast<size_t>(n), ctx.side_stream.get()) != static_cast<size_t>(n))
      fatal(ctx, "Out of disk space!");
  }
}

void write_sym_file(LinkContext& ctx) {
  SymbolTable& st = ctx.symbols;
  write_sym_lines(ctx, &st.abs_head);
  write_sym_lines(ctx, st.corg);
  write_sym_lines(ctx, st.dorg);
  write_sym_lines(ctx, st.uorg);
  if (std::fflush(ctx.side_stream.get()) != 0) fatal(ctx, "Out of disk space!");
}

}  // namespace linker
