// The symbol table: one entry per name, found whatever its letter case
// (or, for the sources that tell `done` from `DONE`, in its own case).
#include "asm/symbol_table.h"

#include <new>

#include "asm/lexer.h"

namespace zlas {

bool SymbolTable::same_name(const Symbol& s, std::string_view name) const {
  return case_sensitive ? s.name == name : chars::same_word(s.name, name);
}

Symbol* SymbolTable::find(std::string_view name, uint32_t hash) {
  if (slot_count_ == 0) return nullptr;
  const size_t mask = slot_count_ - 1;
  for (size_t i = home_slot(hash, mask);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry == 0) return nullptr;
    if (slot.hash == hash && same_name(symbols_[slot.entry - 1], name)) return &symbols_[slot.entry - 1];
  }
}

Symbol& SymbolTable::get(std::string_view name, uint32_t hash) {
  if (!fits_index(symbols_.size() + 1, slot_count_)) resize_index(slot_count_ == 0 ? 256 : slot_count_ * 2);
  const size_t mask = slot_count_ - 1;
  size_t i = home_slot(hash, mask);
  for (;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry == 0) break;
    if (slot.hash == hash && same_name(symbols_[slot.entry - 1], name)) return symbols_[slot.entry - 1];
  }
  slots_[i] = Slot{hash, static_cast<uint32_t>(symbols_.size() + 1)};
  symbols_.emplace_back();
  symbols_.back().name = std::string(name);
  return symbols_.back();
}

void SymbolTable::reserve(size_t count) {
  symbols_.reserve(count);
  size_t slots = 256;
  while (!fits_index(count + 1, slots)) slots *= 2;
  if (slots > slot_count_) resize_index(slots);
}

void SymbolTable::resize_index(size_t count) {
  std::unique_ptr<Slot[], FreeSlots> old = std::move(slots_);
  const size_t old_count = slot_count_;
  slots_.reset(static_cast<Slot*>(std::calloc(count, sizeof(Slot))));
  if (!slots_) throw std::bad_alloc();
  slot_count_ = count;
  const size_t mask = count - 1;
  for (size_t k = 0; k < old_count; ++k) {
    const Slot& slot = old[k];
    if (slot.entry == 0) continue;
    size_t i = home_slot(slot.hash, mask);
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void SymbolTable::assign_records() {
  int next = 0;
  record_marks_.clear();
  for (Symbol& s : symbols_) {
    s.record = -1;
    const bool global = s.kind == SymbolKind::External || s.kind == SymbolKind::Common || s.is_public;
    if (!global) continue;
    s.record = next++;
    record_marks_.push_back(s.kind == SymbolKind::Common ? '!' : s.kind == SymbolKind::External ? '*' : ' ');
  }
  // The values the first pass left, as a forward reference in the second
  // pass sees them (a label in a common block, a name equated to an
  // external), now name their records.
  for (Symbol& s : symbols_) {
    if ((s.kind != SymbolKind::Label && s.kind != SymbolKind::Variable) || s.value.base != Base::Symbol) continue;
    const size_t index = s.value.symbol;
    const int record = index < symbols_.size() ? symbols_[index].record : -1;
    s.value.symbol = record < 0 ? 0 : static_cast<uint16_t>(record);
  }
  records_assigned_ = true;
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
