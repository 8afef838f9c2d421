// The symbol table: one SymbolEntry per global name of the link, found by name
// and kept on one of six doubly linked type lists in the order of entry.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "linker/pass1/object_records.h"

namespace linker {

struct LinkContext;

struct SymbolEntry {
  uint8_t type = 0;
  uint8_t flags = 0;
  uint16_t value = 0;
  SymbolEntry* next = nullptr;  // towards the tail of its type list
  SymbolEntry* prev = nullptr;  // towards the head
  Name8 name{};

  bool unnamed() const { return name[0] == 0; }
};

// The bucket of a name: rotate left by 3 within 8 bits, then add the
// character, over at most 8 characters up to the first NUL.
uint8_t hash_name(std::string_view name);
uint8_t hash_name(const Name8& name);

// A name as the table compares it: at most 8 characters, up to the first NUL;
// and its characters back.
using objfmt::name_from;
using objfmt::name_text;

void list_append(SymbolEntry* entry, SymbolEntry* tail);
void list_unlink(SymbolEntry* entry);

class SymbolTable {
 public:
  SymbolTable();
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  // Enters the six linker-defined symbols; called once before any module is read.
  void init_symbols();

  SymbolEntry* lookup_symbol(std::string_view name) const;
  SymbolEntry* lookup_symbol(const Name8& name) const {
    if (index_.empty()) return nullptr;
    return index_[slot_of(key_of(name))];
  }
  // A new entry of that name, known not to be in the table yet. Null when no
  // memory is left.
  SymbolEntry* add_entry(const Name8& name);
  // The entry of that name; a new one (created == true) when there was none.
  // Null when no memory is left for a new one.
  SymbolEntry* find_or_add(const Name8& name, bool& created);

  // Type lists: head and tail nodes. The code, data and udata lists run from
  // their origin symbol to their end symbol.
  SymbolEntry abs_head, abs_tail;
  SymbolEntry common_head, common_tail;
  SymbolEntry extern_head, extern_tail;
  SymbolEntry* corg = nullptr;
  SymbolEntry* cend = nullptr;
  SymbolEntry* dorg = nullptr;
  SymbolEntry* dend = nullptr;
  SymbolEntry* uorg = nullptr;
  SymbolEntry* uend = nullptr;

  size_t size() const { return count_; }
  // Makes the index ready for `count` names in all, so that it need not grow
  // while they are entered. Only a hint: without memory for it, nothing changes.
  void reserve(size_t count);

 private:
  // Names are unique in the table, so an index keyed on the eight name bytes
  // finds exactly what a walk of the name's hash chain would find. The index
  // is open-addressed (linear probing, at most three quarters full; a slot
  // holds the entry, whose name is the key) and the entries are taken from
  // chunks that never move.
  // The name's bytes up to the first NUL, in one word (the bytes behind it
  // are zero).
  static uint64_t key_of(const Name8& name) {
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t word;
      std::memcpy(&word, name.data(), sizeof word);
      // The lowest byte that is zero is the first NUL; the high bit of each
      // byte of `zeros` above it may be set too, but none below it is.
      const uint64_t zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
      if (zeros == 0) return word;
      return word & (((zeros & (~zeros + 1)) >> 7) - 1);
    } else {
      uint64_t key = 0;
      for (int i = 0; i < 8 && name[i] != 0; ++i) key |= static_cast<uint64_t>(name[i]) << (8 * i);
      return key;
    }
  }
  size_t slot_of(uint64_t key) const {
    // Fibonacci hashing spreads names that differ only in their last bytes.
    const uint64_t h = key * 0x9E3779B97F4A7C15ull;
    const size_t mask = index_.size() - 1;
    size_t i = static_cast<size_t>(h >> 32) & mask;
    while (index_[i] && key_of(index_[i]->name) != key) i = (i + 1) & mask;
    return i;
  }
  void grow_index();
  void rebuild_index(size_t slots);

  // Memory that is handed out zeroed by the system is not written before it
  // is used: a chunk's entries come into being one at a time, and the index
  // is allocated cleared, so that a link touches only the pages it fills.
  struct FreeMemory {
    void operator()(void* p) const { std::free(p); }
  };
  // The first chunk and the first index are small, so that a small link
  // touches little memory; each further chunk is twice the last, up to 4096.
  static constexpr size_t kFirstChunkEntries = 256;
  static constexpr size_t kMaxChunkEntries = 4096;
  static constexpr size_t kFirstIndexSlots = 256;
  std::vector<std::unique_ptr<SymbolEntry, FreeMemory>> chunks_;
  size_t chunk_entries_ = 0;  // of the newest chunk
  size_t used_in_chunk_ = 0;
  // The slots of the index: an entry, or null for a free slot.
  std::span<SymbolEntry*> index_;
  std::unique_ptr<SymbolEntry*, FreeMemory> index_memory_;
  size_t count_ = 0;
};

// Reads `count` symbol records from the current input and enters the global
// ones under the combination rules.
void enter_symbols(LinkContext& ctx, uint16_t count);

// What happens when a record of one type meets an entry of another.
enum class Combine : uint8_t { Keep, Replace, Warn, Larger };
Combine combine_action(uint8_t record_type, uint8_t entry_type);

}  // namespace linker
