/*
 * Decodes a module's records from the input stream and fills symbol_slots and value_slots, which
 * the operand reader later indexes. Symbols must be loaded first, since relative records of both
 * kinds resolve through symbol_slots. Local addresses build on the running segment sizes, so both
 * loads must run before the module's own sizes are added to them.
 */
#include "linker/pass2/address_tables.h"

#include "linker/diagnostics.h"
#include "linker/link_context.h"

namespace linker {

namespace {

// A store at an index at or beyond the table's size is dropped.
void set_slot(std::vector<uint16_t>& table, uint16_t index, uint16_t value) {
  if (index < table.size()) table[index] = value;
}

// The address of a local symbol record or of a value record, from the
// module's segment starts.
uint16_t record_address(const LinkContext& ctx, uint8_t type, uint16_t value, uint16_t base) {
  switch (type) {
    case kCode: return static_cast<uint16_t>(ctx.code_size + value);
    case kData: return static_cast<uint16_t>(ctx.data_size + value);
    case kUdata: return static_cast<uint16_t>(ctx.udata_size + value);
    // The base slot is read as the table stands now, so a symbol must come after the one it is
    // relative to. With 0x0210 in slot 4, base 4 and value 6 give 0x0216.
    case kRelative: return static_cast<uint16_t>(slot(ctx.symbol_slots, base) + value);
    default: return value;
  }
}

uint16_t segment_start(const LinkContext& ctx, uint8_t type) {
  return type == kCode ? ctx.code_size : type == kData ? ctx.data_size : ctx.udata_size;
}

// For printing with %.8s only, which stops after 8 characters even when no zero ends the name.
const char* chars(const Name8& name) { return reinterpret_cast<const char*>(name.data()); }

uint16_t global_address(LinkContext& ctx, const SymbolRecord& rec) {
  const SymbolEntry* e = ctx.symbols.lookup_symbol(rec.name);
  if (!e) {
    error(ctx, "can't find symbol, %.8s, on pass two", chars(rec.name));
    return 0;
  }
  uint8_t type = rec.effective_type();
  switch (type) {
    case kCode:
    case kData:
    case kUdata: {
      if (type != e->type) {
        error(ctx, "symbol type differ on pass two: %.8s", chars(rec.name));
      } else {
        // With code_size at 0x0200, a code record of value 0x15 must have 0x0215 from pass 1.
        uint16_t here = static_cast<uint16_t>(rec.value + segment_start(ctx, type));
        if (here != e->value)
          error(ctx, "pass1(%x) and pass2(%x) values differ: %.8s", static_cast<unsigned>(e->value),
                static_cast<unsigned>(here), chars(rec.name));
      }
      // Even after a reported mismatch the slot gets the pass 1 value, not the recomputed one.
      return e->value;
    }
    case kRelative: return static_cast<uint16_t>(slot(ctx.symbol_slots, rec.base) + rec.value);
    default: return e->value;
  }
}

}  // namespace

void load_symbol_slots(LinkContext& ctx) {
  uint16_t count = ctx.module_header.symbol_count();
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t raw[kSymbolRecordSize];
    if (ctx.input_stream->read(raw, sizeof raw) != sizeof raw) fatal(ctx, "Object file is bad!");
    SymbolRecord rec = decode_symbol(raw);
    uint16_t address = rec.is_global() ? global_address(ctx, rec) : record_address(ctx, rec.type, rec.value, rec.base);
    set_slot(ctx.symbol_slots, i, address);
  }
}

void load_value_slots(LinkContext& ctx) {
  uint16_t count = ctx.module_header.value_count();
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t raw[kValueRecordSize];
    if (ctx.input_stream->read(raw, sizeof raw) != sizeof raw) fatal(ctx, "Object file is bad!");
    ValueRecord rec = decode_value(raw);
    set_slot(ctx.value_slots, i, record_address(ctx, rec.type, rec.value, rec.base));
  }
}

}  // namespace linker
