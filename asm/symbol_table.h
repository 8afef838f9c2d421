// The module's symbols.
//
// Names are case-insensitive: every spelling of a name finds one symbol,
// which keeps the spelling it was first declared or defined with (the
// linker compares names exactly, so `_Corg_` must stay as written).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "asm/characters.h"
#include "asm/expr.h"
#include "asm/lexer.h"
#include "asm/source.h"
#include "asm/symbol_name.h"

namespace zlas {

enum class SymbolKind : uint8_t {
  Undefined,  // only referred to so far
  Label,      // a label or EQU: defined once
  Variable,   // SET, DEFL, =: redefinable
  External,   // EXTRN, or name##
  Common,     // a common block's name
};

// One cache line a symbol: a table of 650,000 symbols (a million-line
// source) touches 40 MB, and a lookup reads the name and the value from
// one line.
struct alignas(64) Symbol {
  SymbolName name;  // spelling
  Value value;
  Position declared;  // where it was defined or declared
  int record = -1;    // index of its symbol record, once assigned
  uint16_t size = 0;  // external: storage requested; common: block size
  SymbolKind kind = SymbolKind::Undefined;
  bool is_public : 1 = false;
  bool is_weak : 1 = false;
  bool spelled : 1 = false;      // `name` comes from a declaration or definition
  uint8_t defined_pass : 2 = 0;  // the pass that last defined it (1 or 2; 0: none)
};

static_assert(sizeof(Symbol) == 64);

// The table is flat: the symbols in the order they were entered, and an
// open-addressed index over them, probed linearly. A name is looked up by
// the hash of its upper-case spelling, which the lexer computes as it reads
// the name, and compared with the entry's spelling letter case aside
// (exactly, when case-sensitive); no string is made for a lookup.
//
// Each slot of the index is a tag byte (free, or seven bits of the hash
// that do not choose the slot) and, apart from the tags, the symbol's
// entry. A probe reads the tags only (a byte a slot, 2 MB for a million
// lines, so that their pages stay known to the processor), and an entry only
// where the tag matches: the name sought, or one of 128 others. A name not
// yet in the table, what every definition of a new name asks, costs no look
// at an entry at all.
class SymbolTable {
 public:
  Symbol* find(std::string_view name) { return find(name, chars::name_hash(name)); }
  Symbol* find(std::string_view name, uint32_t hash);
  Symbol* find(const Token& t) { return find(t.text, t.hash); }
  // Found, or added as Undefined.
  Symbol& get(std::string_view name) { return get(name, chars::name_hash(name)); }
  Symbol& get(std::string_view name, uint32_t hash);
  Symbol& get(const Token& t) { return get(t.text, t.hash); }
  // Asks the memory for the index slot where a lookup of `hash` starts, its
  // tag and its entry, so that a lookup a moment later finds them in the
  // cache (the index of a large table does not fit there). The entry is
  // asked for too: a new name's entry is written there, and a write that
  // misses the cache holds up every write after it.
  void prefetch(uint32_t hash) const {
    if (slot_count_ == 0) return;
    const size_t home = mixed(hash) & (slot_count_ - 1);
    __builtin_prefetch(&tags_[home], 1);
    __builtin_prefetch(&entries_[home], 1);
  }
  // Room for `count` symbols, taken before the first is entered, so that a
  // large table is not copied, nor its index made again, as it grows (the
  // room not used costs address space only).
  void reserve(size_t count);
  std::vector<Symbol>& all() { return symbols_; }
  const std::vector<Symbol>& all() const { return symbols_; }
  size_t index_of(const Symbol& s) const { return static_cast<size_t>(&s - symbols_.data()); }

  // Between the passes: every external, common block and public symbol gets
  // its symbol record, in table order (local labels get none).
  void assign_records();
  // How a value relative to an external or a common block names it: before
  // the records are assigned by its entry in the table, then by its record.
  uint16_t reference(size_t index) const;
  // Whether the symbol a value names this way is an external (else a
  // common block).
  bool external_reference(uint16_t reference) const;
  // The listing's mark of a value: ' code, " data, _ uninitialised data,
  // * external, ! common block, # the linker evaluates it.
  char mark_of(const Value& v) const;

  // Names that differ in letter case name different symbols (set before
  // the first name is entered).
  bool case_sensitive = false;

 private:
  // The hash's bits mixed, so that names that differ in their last letter
  // spread over the index: the low bits choose the slot a probe starts at,
  // the top seven the tag.
  static uint32_t mixed(uint32_t hash) {
    uint32_t h = hash;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
  }
  static uint8_t tag_of(uint32_t mixed) { return static_cast<uint8_t>(0x80 | (mixed >> 25)); }
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  bool same_name(const Symbol& s, std::string_view name) const {
    const std::string_view spelled = s.name.view();
    // Most names are written alike wherever they stand, and are short: a
    // loop over their letters costs less than a call to compare them.
    if (spelled.size() == name.size()) {
      size_t i = 0;
      while (i < name.size() && spelled[i] == name[i]) ++i;
      if (i == name.size()) return true;
    }
    return !case_sensitive && chars::same_word(spelled, name);
  }
  // The index made again with `count` slots (a power of two).
  void resize_index(size_t count);

  // Whether `symbols` leave the index of `slots` at most three quarters
  // full: the probes stay short, mostly within one cache line of tags.
  static bool fits_index(size_t symbols, size_t slots) { return 4 * symbols <= 3 * slots; }

  // The index: a power of two in slots, at most three quarters full. Its
  // zeroed storage comes from calloc, so the pages of a large index that no
  // name reaches are never touched.
  std::unique_ptr<uint8_t[], Free> tags_;      // 0: the slot is free
  std::unique_ptr<uint32_t[], Free> entries_;  // the symbol's index, where the tag is not 0
  size_t slot_count_ = 0;
  std::vector<Symbol> symbols_;
  bool records_assigned_ = false;
  std::vector<char> record_marks_;  // by record: '!' common block, '*' external, ' ' public
};

}  // namespace zlas
