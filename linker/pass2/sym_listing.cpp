#include "linker/pass2/sym_listing.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "linker/diagnostics.h"
#include "linker/link_context.h"

namespace linker {

namespace {

void write_sym_lines(LinkContext& ctx, SymbolEntry* head) {
  for (SymbolEntry* e = head; e; e = e->next) {
    if (e->unnamed()) continue;
    char line[24];
    int n = std::snprintf(line, sizeof line, "%04X %.8s\n", static_cast<unsigned>(e->value),
                          reinterpret_cast<const char*>(e->name.data()));
    // The listing is a text file: every newline goes out as CR LF, also one
    // that a name happens to hold.
    std::string text;
    for (int i = 0; i < n; ++i) {
      if (line[i] == '\n') text.push_back('\r');
      text.push_back(line[i]);
    }
    if (std::fwrite(text.data(), 1, text.size(), ctx.side_stream.stream()) != text.size())
      fatal(ctx, "Out of disk space!");
  }
}

}  // namespace

void write_sym_file(LinkContext& ctx) {
  SymbolTable& st = ctx.symbols;
  write_sym_lines(ctx, &st.abs_head);
  write_sym_lines(ctx, st.corg);
  write_sym_lines(ctx, st.dorg);
  write_sym_lines(ctx, st.uorg);
  if (std::fflush(ctx.side_stream.stream()) != 0) fatal(ctx, "Out of disk space!");
}

}  // namespace linker
