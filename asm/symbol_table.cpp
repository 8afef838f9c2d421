// The symbol table: one entry per name, found whatever its letter case
// (or, for the sources that tell `done` from `DONE`, in its own case).
#include "asm/symbol_table.h"

#include <new>

#include "asm/lexer.h"

namespace zlas {

Symbol* SymbolTable::find(std::string_view name, uint32_t hash) {
  if (slot_count_ == 0) return nullptr;
  const size_t mask = slot_count_ - 1;
  const uint32_t h = mixed(hash);
  const uint8_t tag = tag_of(h);
  for (size_t i = h & mask; tags_[i] != 0; i = (i + 1) & mask)
    if (tags_[i] == tag && same_name(symbols_[entries_[i]], name)) return &symbols_[entries_[i]];
  return nullptr;
}

Symbol& SymbolTable::get(std::string_view name, uint32_t hash) {
  if (!fits_index(symbols_.size() + 1, slot_count_)) resize_index(slot_count_ == 0 ? 256 : slot_count_ * 2);
  const size_t mask = slot_count_ - 1;
  const uint32_t h = mixed(hash);
  const uint8_t tag = tag_of(h);
  size_t i = h & mask;
  for (; tags_[i] != 0; i = (i + 1) & mask)
    if (tags_[i] == tag && same_name(symbols_[entries_[i]], name)) return symbols_[entries_[i]];
  tags_[i] = tag;
  entries_[i] = static_cast<uint32_t>(symbols_.size());
  Symbol& s = symbols_.emplace_back();
  s.name = name;
  return s;
}

void SymbolTable::reserve(size_t count) {
  symbols_.reserve(count);
  size_t slots = 256;
  while (!fits_index(count + 1, slots)) slots *= 2;
  if (slots > slot_count_) resize_index(slots);
}

// The entries go in again by their names' hashes, as the lexer takes them.
void SymbolTable::resize_index(size_t count) {
  tags_.reset(static_cast<uint8_t*>(std::calloc(count, sizeof(uint8_t))));
  entries_.reset(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
  if (!tags_ || !entries_) throw std::bad_alloc();
  slot_count_ = count;
  const size_t mask = count - 1;
  for (size_t k = 0; k < symbols_.size(); ++k) {
    const uint32_t h = mixed(chars::name_hash(symbols_[k].name.view()));
    size_t i = h & mask;
    while (tags_[i] != 0) i = (i + 1) & mask;
    tags_[i] = tag_of(h);
    entries_[i] = static_cast<uint32_t>(k);
  }
}

void SymbolTable::assign_records() {
  int next = 0;
  bool names_records = false;  // a value names an external or a common block
  record_marks_.clear();
  for (Symbol& s : symbols_) {
    const bool global = s.kind == SymbolKind::External || s.kind == SymbolKind::Common || s.is_public;
    const int record = global ? next++ : -1;
    // Most symbols are local labels, which have no record already: their
    // memory is only read.
    if (s.record != record) s.record = record;
    if (global)
      record_marks_.push_back(s.kind == SymbolKind::Common ? '!' : s.kind == SymbolKind::External ? '*' : ' ');
    names_records = names_records ||
                    ((s.kind == SymbolKind::Label || s.kind == SymbolKind::Variable) && s.value.base == Base::Symbol);
  }
  records_assigned_ = true;
  if (!names_records) return;
  // The values the first pass left, as a forward reference in the second
  // pass sees them (a label in a common block, a name equated to an
  // external), now name their records.
  for (Symbol& s : symbols_) {
    if ((s.kind != SymbolKind::Label && s.kind != SymbolKind::Variable) || s.value.base != Base::Symbol) continue;
    const size_t index = s.value.symbol;
    const int record = index < symbols_.size() ? symbols_[index].record : -1;
    s.value.symbol = record < 0 ? 0 : static_cast<uint16_t>(record);
  }
}

uint16_t SymbolTable::reference(size_t index) const {
  if (!records_assigned_) return static_cast<uint16_t>(index);
  const int record = symbols_[index].record;
  return record < 0 ? 0 : static_cast<uint16_t>(record);
}

bool SymbolTable::external_reference(uint16_t reference) const {
  if (!records_assigned_) return reference >= symbols_.size() || symbols_[reference].kind == SymbolKind::External;
  for (const Symbol& s : symbols_)
    if (s.record == reference) return s.kind == SymbolKind::External;
  return true;
}

char SymbolTable::mark_of(const Value& v) const {
  switch (v.base) {
    case Base::Absolute: return ' ';
    case Base::Code: return '\'';
    case Base::Data: return '"';
    case Base::Udata: return '_';
    case Base::Symbol: return v.symbol < record_marks_.size() ? record_marks_[v.symbol] : '*';
    case Base::Linker: return '#';
  }
  return ' ';
}

}  // namespace zlas
