// The symbol table: one SymbolEntry per global name of the link, found by name
// and kept on one of six doubly linked type lists in the order of entry.
#pragma once

#include <cstdint>
#include <memory>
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
  SymbolEntry* lookup_symbol(const Name8& name) const;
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
  // is open-addressed (linear probing, at most half full) and the entries are
  // taken from chunks that never move.
  static uint64_t key_of(const Name8& name);
  size_t slot_of(uint64_t key) const;
  void grow_index();
  void rebuild_index(size_t slots);

  struct Slot {
    uint64_t key = 0;
    SymbolEntry* entry = nullptr;
  };
  // The first chunk and the first index are small, so that a small link
  // touches little memory; each further chunk is twice the last, up to 4096.
  static constexpr size_t kFirstChunkEntries = 256;
  static constexpr size_t kMaxChunkEntries = 4096;
  static constexpr size_t kFirstIndexSlots = 256;
  std::vector<std::unique_ptr<SymbolEntry[]>> chunks_;
  size_t chunk_entries_ = 0;  // of the newest chunk
  size_t used_in_chunk_ = 0;
  std::vector<Slot> index_;
  size_t count_ = 0;
};

// Reads `count` symbol records from the current input and enters the global
// ones under the combination rules.
void enter_symbols(LinkContext& ctx, uint16_t count);

// What happens when a record of one type meets an entry of another.
enum class Combine : uint8_t { Keep, Replace, Warn, Larger };
Combine combine_action(uint8_t record_type, uint8_t entry_type);

}  // namespace linker
