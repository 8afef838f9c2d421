// The symbol listing: one line "VVVV name" with CR LF per named symbol of the
// absolute, code, data and udata lists, in that order.
#pragma once

namespace linker {

struct LinkContext;

void write_sym_file(LinkContext& ctx);

}  // namespace linker
