/*
 * Keeps the link's global names in an open-addressed index and threads their entries onto lists by
 * type. For each global record, enter_symbols finds or creates the entry, lets combine_action
 * settle a clash with an existing one, and has define_entry place a new or replaced one on its
 * list. init_symbols must run first, because the code, data and udata lists end at entries it
 * creates. Entries stay at fixed addresses while the index is rebuilt, so list links survive
 * growth.
 */
#include "linker/pass1/symbol_table.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "linker/diagnostics.h"
#include "linker/link_context.h"

namespace linker {

uint8_t hash_name(std::string_view name) {
  uint8_t h = 0;
  for (size_t i = 0; i < name.size() && i < 8 && name[i] != '\0'; ++i) {
    // Rotating makes the order of characters count: for "ab", 0x61 turns into 0x0B, and adding
    // 0x62 gives 0x6D.
    h = static_cast<uint8_t>((h << 3) | (h >> 5));
    h = static_cast<uint8_t>(h + static_cast<uint8_t>(name[i]));
  }
  return h;
}

uint8_t hash_name(const Name8& name) { return hash_name(name_text(name)); }

void list_append(SymbolEntry* entry, SymbolEntry* tail) {
  entry->prev = tail->prev;
  // The old last node is reached through tail->prev, so it must be linked before tail->prev is
  // overwritten.
  tail->prev->next = entry;
  tail->prev = entry;
  entry->next = tail;
}

void list_unlink(SymbolEntry* entry) {
  entry->prev->next = entry->next;
  entry->next->prev = entry->prev;
}

namespace {

void link_empty(SymbolEntry& head, SymbolEntry& tail) {
  head.prev = nullptr;
  head.next = &tail;
  tail.prev = &head;
  tail.next = nullptr;
}

}  // namespace

SymbolTable::SymbolTable() {
  link_empty(abs_head, abs_tail);
  link_empty(common_head, common_tail);
  link_empty(extern_head, extern_tail);
}

void SymbolTable::rebuild_index(size_t slots) {
  // The slot count must be a power of two because slot_of masks with the size minus one. A failed
  // allocation throws before the old index is touched.
  std::unique_ptr<SymbolEntry*, FreeMemory> memory(
      static_cast<SymbolEntry**>(std::calloc(slots, sizeof(SymbolEntry*))));
  if (!memory) throw std::bad_alloc();
  const std::span<SymbolEntry*> old = index_;
  std::swap(index_memory_, memory);  // the old slots stay until they are moved over
  index_ = std::span<SymbolEntry*>(index_memory_.get(), slots);
  for (SymbolEntry* e : old)
    if (e) index_[slot_of(key_of(e->name))] = e;
}

void SymbolTable::grow_index() { rebuild_index(index_.empty() ? kFirstIndexSlots : index_.size() * 2); }

void SymbolTable::reserve(size_t count) {
  size_t slots = index_.empty() ? kFirstIndexSlots : index_.size();
  // At most three quarters may be filled: 256 slots serve 192 names, so a count of 200 asks for
  // 512.
  while (slots / 4 * 3 < count) {
    if (slots > SIZE_MAX / 4) return;
    slots *= 2;
  }
  if (slots == index_.size()) return;
  try {
    rebuild_index(slots);
  } catch (const std::bad_alloc&) {
  }
}

SymbolEntry* SymbolTable::lookup_symbol(std::string_view name) const { return lookup_symbol(name_from(name)); }

SymbolEntry* SymbolTable::add_entry(const Name8& name) {
  bool created = false;
  return find_or_add(name, created);
}

SymbolEntry* SymbolTable::find_or_add(const Name8& name, bool& created) {
  created = false;
  uint64_t key = key_of(name);
  try {
    // Growth comes before the probe, since it moves slots, and it keeps free slots that stop
    // slot_of's loop. With 256 slots and 192 entries the next call doubles the index, even if its
    // name is already present.
    if (4 * (count_ + 1) > 3 * index_.size()) grow_index();
    size_t slot = slot_of(key);
    if (index_[slot]) return index_[slot];
    if (used_in_chunk_ == chunk_entries_) {
      const size_t entries = chunk_entries_ == 0 ? kFirstChunkEntries : std::min(2 * chunk_entries_, kMaxChunkEntries);
      chunks_.reserve(chunks_.size() + 1);
      std::unique_ptr<SymbolEntry, FreeMemory> chunk(
          static_cast<SymbolEntry*>(std::malloc(entries * sizeof(SymbolEntry))));
      if (!chunk) throw std::bad_alloc();
      chunks_.push_back(std::move(chunk));
      chunk_entries_ = entries;
      used_in_chunk_ = 0;
    }
    SymbolEntry* e = new (chunks_.back().get() + used_in_chunk_++) SymbolEntry();
    e->name = name;
    index_[slot] = e;
    ++count_;
    created = true;
    return e;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void SymbolTable::init_symbols() {
  struct Defined {
    const char* name;
    uint8_t type;
    SymbolEntry** slot;
  };
  const Defined defined[] = {
      {"_Corg_", kCode, &corg}, {"_Cend_", kCode, &cend},  {"_Dorg_", kData, &dorg},
      {"_Dend_", kData, &dend}, {"_Uorg_", kUdata, &uorg}, {"_Uend_", kUdata, &uend},
  };
  for (const Defined& d : defined) {
    SymbolEntry* e = add_entry(name_from(d.name));
    e->type = d.type;
    *d.slot = e;
  }
  // The origin and end symbols double as list head and tail, so this has to wait until the loop
  // has created them.
  link_empty(*corg, *cend);
  link_empty(*dorg, *dend);
  link_empty(*uorg, *uend);
}

// A code record replaces an external entry, an external record leaves a code entry alone, and two
// code definitions keep the first with a warning.
Combine combine_action(uint8_t record_type, uint8_t entry_type) {
  constexpr Combine K = Combine::Keep, R = Combine::Replace, W = Combine::Warn, L = Combine::Larger;
  // Row: the record's type; column: the entry's type. A type code outside
  // 1 to 9 is taken as absolute.
  static constexpr Combine table[9][9] = {
      /* 1 absolute */ {W, W, W, R, W, R, R, R, W},
      /* 2 code     */ {W, W, W, R, W, R, R, R, W},
      /* 3 data     */ {W, W, W, R, W, W, R, R, W},
      /* 4 common   */ {K, W, K, L, W, K, R, R, K},
      /* 5 relative */ {W, W, W, W, W, W, R, R, W},
      /* 6 root     */ {K, K, W, R, W, W, R, R, W},
      /* 7 external */ {K, K, K, K, K, K, L, K, K},
      /* 8 weak     */ {K, K, K, K, K, K, R, K, K},
      /* 9 udata    */ {W, W, W, R, W, W, R, R, W},
  };
  auto row = [](uint8_t t) { return (t >= 1 && t <= 9) ? t - 1 : 0; };
  return table[row(record_type)][row(entry_type)];
}

namespace {

// Gives the entry the record's definition and puts it on the list of its type.
void define_entry(LinkContext& ctx, SymbolEntry* e, const SymbolRecord& rec, uint8_t type) {
  SymbolTable& st = ctx.symbols;
  e->flags = rec.flags;
  e->value = rec.value;
  e->type = type;
  switch (type) {
    case kCode:
      // The value is relative to its module; adding the code of earlier modules places it: 0x10
      // after 0x200 bytes becomes 0x210.
      e->value = static_cast<uint16_t>(e->value + ctx.code_size);
      list_append(e, st.cend);
      break;
    case kData:
      e->value = static_cast<uint16_t>(e->value + ctx.data_size);
      list_append(e, st.dend);
      break;
    case kUdata:
      e->value = static_cast<uint16_t>(e->value + ctx.udata_size);
      list_append(e, st.uend);
      break;
    case kCommon: list_append(e, &st.common_tail); break;
    case kExternal: list_append(e, &st.extern_tail); break;
    // Weak, root and relative symbols land here with absolute ones, but e->type keeps their own
    // code for later combinations.
    default: list_append(e, &st.abs_tail); break;
  }
}

}  // namespace

void enter_symbols(LinkContext& ctx, uint16_t count) {
  // The records are read in one piece, where the stream holds them; those
  // the file holds whole are entered before a cut-off record ends the link.
  size_t got = 0;
  const uint8_t* raw = ctx.input_stream->take(static_cast<size_t>(count) * kSymbolRecordSize, got);
  // A partial record is dropped by the division: 30 bytes hold two records of 14.
  const size_t whole = got / kSymbolRecordSize;
  for (size_t i = 0; i < whole; ++i) {
    SymbolRecord rec = decode_symbol(raw + i * kSymbolRecordSize);
    if (!rec.is_global()) continue;
    uint8_t type = rec.effective_type();
    bool created = false;
    SymbolEntry* e = ctx.symbols.find_or_add(rec.name, created);
    if (!e) fatal(ctx, "Too many symbols!");
    if (!created) {
      // Each continue goes on to the next record; only Replace leaves the switch and reaches
      // define_entry.
      switch (combine_action(type, e->type)) {
        case Combine::Keep: continue;
        case Combine::Warn:
          warning(ctx, "%.8s multiply defined", reinterpret_cast<const char*>(rec.name.data()));
          continue;
        case Combine::Larger: e->value = std::max(e->value, rec.value); continue;
        // Unlinked first, because the new type may put the entry on another list; its index slot
        // stays valid.
        case Combine::Replace: list_unlink(e); break;
      }
    }
    define_entry(ctx, e, rec, type);
  }
  if (whole < count) fatal(ctx, "Object file is bad!");
}

}  // namespace linker
