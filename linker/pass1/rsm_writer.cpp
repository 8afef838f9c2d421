/*
 * Writes the root-symbol module to the side stream: a blank header first, then the symbol records,
 * then zero padding, and last the real header over the blank one, since its offsets are known only
 * once the records are out. Short writes and failed seeks or flushes end the link.
 */
#include "linker/pass1/rsm_writer.h"

#include <cstdio>

#include "linker/diagnostics.h"
#include "linker/link_context.h"

namespace linker {

namespace {

void write_bytes(LinkContext& ctx, const uint8_t* bytes, size_t n) {
  if (std::fwrite(bytes, 1, n, ctx.side_stream.stream()) != n) fatal(ctx, "Out of disk space!");
}

void write_record(LinkContext& ctx, const SymbolRecord& rec) {
  uint8_t raw[kSymbolRecordSize];
  encode_symbol(rec, raw);
  write_bytes(ctx, raw, sizeof raw);
}

// The record of every global entry of the type list that starts at `head`.
void write_symbol_list(LinkContext& ctx, SymbolEntry* head) {
  // The walk includes the head and tail nodes themselves; the flag test decides whether they are
  // written.
  for (SymbolEntry* e = head; e; e = e->next) {
    if (!(e->flags & kGlobalFlag)) continue;
    SymbolRecord rec;
    rec.type = e->type;
    rec.flags = kGlobalFlag | kRootFlag;
    rec.value = e->value;
    rec.name = e->name;
    write_record(ctx, rec);
  }
}

}  // namespace

void write_rsm_file(LinkContext& ctx) {
  SymbolTable& st = ctx.symbols;
  const uint8_t placeholder[kHeaderSize] = {};
  write_bytes(ctx, placeholder, sizeof placeholder);

  // An external record makes a link that reads this module wait for .ovbgn as for other unresolved
  // names.
  SymbolRecord ovbgn;
  ovbgn.type = kExternal;
  ovbgn.flags = kGlobalFlag;
  ovbgn.name = name_from(".ovbgn");
  write_record(ctx, ovbgn);

  write_symbol_list(ctx, &st.abs_head);
  write_symbol_list(ctx, st.corg);
  write_symbol_list(ctx, st.dorg);
  write_symbol_list(ctx, st.uorg);

  ModuleHeader h;
  h.magic = kRootMagic;
  // This is the end address of the code rounded up to even, not its size: 0x101 becomes 0x102 and
  // 0x100 stays.
  h.code_bytes = static_cast<uint16_t>((ctx.code_origin + ctx.code_size + 1) & 0xFFFE);
  h.data_bytes = static_cast<uint16_t>(ctx.udata_origin - ctx.data_origin);
  h.udata_bytes = ctx.udata_size;
  long pos = std::ftell(ctx.side_stream.stream());
  if (pos < 0) fatal(ctx, "Out of disk space!");
  uint16_t end = static_cast<uint16_t>(pos & 0xFFFF);
  h.value_offset = end;
  h.value_end = end;
  h.symbol_offset = kHeaderSize;
  // Rounds up to a 256-byte boundary, going a full 256 further when already on one: 0x126 gives
  // 0x200, 0x200 gives 0x300.
  h.module_length = static_cast<uint16_t>((end + 256) & 0xFF00);

  // At least one zero byte, then zeros up to the module length.
  const uint8_t zero = 0;
  write_bytes(ctx, &zero, 1);
  for (long written = pos + 1; written < h.module_length; ++written) write_bytes(ctx, &zero, 1);

  uint8_t raw[kHeaderSize];
  encode_header(h, raw);
  if (std::fseek(ctx.side_stream.stream(), 0, SEEK_SET) != 0) fatal(ctx, "Out of disk space!");
  write_bytes(ctx, raw, sizeof raw);
  if (std::fflush(ctx.side_stream.stream()) != 0) fatal(ctx, "Out of disk space!");
}

}  // namespace linker
