/*
 * Lays out code, then data, then uninitialised data, and turns offsets within a segment into
 * addresses. Common blocks enlarge the data and sized externals the uninitialised data, so each
 * origin is worked out only once the segment below it has its full size.
 */
#include "linker/pass1/end_pass1.h"

#include "linker/diagnostics.h"
#include "linker/link_context.h"

namespace linker {

namespace {

// 0x0123 becomes 0x0124; 0xFFFF wraps to 0, where the 32-bit overload gives 0x10000.
uint16_t round_up_even(uint16_t address) { return static_cast<uint16_t>((address + 1) & 0xFFFE); }
uint32_t round_up_even(uint32_t address) { return (address + 1) & ~static_cast<uint32_t>(1); }

const char* name_chars(const SymbolEntry* e) { return reinterpret_cast<const char*>(e->name.data()); }

// Common blocks follow the modules' initialised data, in order of entry.
void allocate_common_blocks(LinkContext& ctx) {
  SymbolTable& st = ctx.symbols;
  while (!st.common_head.next->unnamed()) {
    SymbolEntry* e = st.common_head.next;
    // Until here the value is the block's size; below it becomes the block's offset in the data
    // segment.
    uint16_t size = e->value;
    if (size == 0) {
      error(ctx, "undefined COMMON %.8s", name_chars(e));
      // The link goes on after the error with two bytes of storage for the block.
      size = 2;
    }
    e->value = ctx.data_size;
    ctx.data_size = static_cast<uint16_t>(ctx.data_size + size);
    ctx.data_extent.size += size;
    list_unlink(e);
    list_append(e, st.dend);
  }
}

// Externals in order of first reference: a size makes uninitialised storage,
// STKTOP takes the -s value, anything else is undefined.
void resolve_externals(LinkContext& ctx) {
  SymbolTable& st = ctx.symbols;
  while (!st.extern_head.next->unnamed()) {
    SymbolEntry* e = st.extern_head.next;
    // Unlinking first is what moves the loop on, also for an undefined symbol, which joins no
    // other list.
    list_unlink(e);
    uint16_t size = e->value;
    if (size != 0) {
      e->type = kUdata;
      e->value = ctx.udata_size;
      ctx.udata_size = static_cast<uint16_t>(ctx.udata_size + size);
      ctx.udata_extent.size += size;
      list_append(e, st.uend);
    } else if (is_stack_top(*e)) {
      e->type = kAbsolute;
      e->value = ctx.stack_top_value;
      list_append(e, &st.abs_tail);
    } else {
      error(ctx, "Undefined symbol: %.8s", name_chars(e));
    }
  }
}

}  // namespace

bool is_stack_top(const SymbolEntry& e) { return name_text(e.name) == "STKTOP"; }

bool stays_undefined(const SymbolEntry& e) { return e.value == 0 && !is_stack_top(e); }

void rebase_list(SymbolEntry* head, uint16_t origin) {
  if (origin == 0) return;
  for (SymbolEntry* e = head; e; e = e->next) e->value = static_cast<uint16_t>(e->value + origin);
}

void end_pass1(LinkContext& ctx) {
  SymbolTable& st = ctx.symbols;
  if (!ctx.code_given) ctx.code_origin = static_cast<uint16_t>(ctx.base_address + 3);
  // Kept without the wrap: base 0xFFFE gives code origin 0x0001 but an extent origin of 0x10001.
  ctx.code_extent.origin = ctx.code_given ? ctx.code_origin : ctx.base_address + 3u;
  // With base 0x100 and 0x20 bytes of code, code starts at 0x103, ends at 0x123, and data starts
  // at 0x124.
  if (!ctx.data_given) ctx.data_origin = round_up_even(static_cast<uint16_t>(ctx.code_origin + ctx.code_size));
  ctx.data_extent.origin = ctx.data_given ? ctx.data_origin : round_up_even(ctx.code_extent.end());
  allocate_common_blocks(ctx);
  if (!ctx.udata_given) ctx.udata_origin = round_up_even(static_cast<uint16_t>(ctx.data_origin + ctx.data_size));
  ctx.udata_extent.origin = ctx.udata_given ? ctx.udata_origin : round_up_even(ctx.data_extent.end());
  resolve_externals(ctx);
  // Each end symbol takes its segment's size before the rebase, which then makes it the end
  // address.
  st.cend->value = ctx.code_size;
  rebase_list(st.corg, ctx.code_origin);
  st.dend->value = ctx.data_size;
  rebase_list(st.dorg, ctx.data_origin);
  st.uend->value = ctx.udata_size;
  rebase_list(st.uorg, ctx.udata_origin);
  ctx.udata_end = st.uend->value;
}

}  // namespace linker
