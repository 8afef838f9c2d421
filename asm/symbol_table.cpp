// The symbol table: one entry per name, found whatever its letter case
// (or, for the sources that tell `done` from `DONE`, in its own case).
#include "asm/symbol_table.h"

#include "asm/lexer.h"

namespace zlas {

std::string SymbolTable::key(std::string_view name) const { return case_sensitive ? std::string(name) : upper(name); }

Symbol* SymbolTable::find(std::string_view name) {
  const auto it = index_.find(key(name));
  return it == index_.end() ? nullptr : &symbols_[it->second];
}

Symbol& SymbolTable::get(std::string_view name) {
  const auto [it, added] = index_.try_emplace(key(name), symbols_.size());
  if (added) {
    symbols_.emplace_back();
    symbols_.back().name = std::string(name);
  }
  return symbols_[it->second];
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
