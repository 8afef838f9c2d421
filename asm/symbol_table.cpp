// The symbol table: one entry per name, found whatever its letter case.
#include "asm/symbol_table.h"

#include "asm/lexer.h"

namespace zlas {

Symbol* SymbolTable::find(std::string_view name) {
  const auto it = index_.find(upper(name));
  return it == index_.end() ? nullptr : &symbols_[it->second];
}

Symbol& SymbolTable::get(std::string_view name) {
  const auto [it, added] = index_.try_emplace(upper(name), symbols_.size());
  if (added) {
    symbols_.emplace_back();
    symbols_.back().name = std::string(name);
  }
  return symbols_[it->second];
}

}  // namespace zlas
