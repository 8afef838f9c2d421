// The lines the first pass settled, noted and taken.
#include "asm/settled_lines.h"

#include <algorithm>

#include "asm/assembly.h"

namespace zlas {

namespace {

bool plain(const Value& v, PlainValue& out) {
  if (!v.known || v.tree || v.symbol != 0 || (v.base != Base::Absolute && !v.segment_relative())) return false;
  out = PlainValue{v.offset, v.base};
  return true;
}

// Whether `v` is exactly the plain value `p`.
bool holds(const Value& v, const PlainValue& p) {
  return v.known && !v.tree && v.symbol == 0 && v.base == p.base && v.offset == p.offset;
}

bool has_value(SymbolKind kind) { return kind == SymbolKind::Label || kind == SymbolKind::Variable; }

}  // namespace

void ReadTrace::read(uint32_t index, const Symbol& s) {
  PlainValue p;
  if (!has_value(s.kind) || !plain(s.value, p)) return spoil();
  reads_.push_back(Read{index, p});
}

void SettledLines::start(size_t lines) {
  lines_.assign(lines + 1, 0);
  // Room for a definition a line, as most sources have at most (the room
  // not used costs address space only).
  equs_.reserve(lines);
  trace_.reserve(lines);
}

void SettledLines::note(Assembly& a, int line, size_t step) {
  const ReadTrace& trace = trace_;
  const auto at = static_cast<size_t>(line);
  if (trace.spoiled() || at >= lines_.size() || at < noted_) return;
  noted_ = at + 1;
  const Statement& s = a.stmt;
  if (!s.has_label() && s.operation == Operation::None && a.radix == 10) {
    lines_[at] = line_byte(Outcome::Empty, step);
    return;
  }
  if (!s.label_names_directive || s.operation != Operation::Directive || s.directive != Directive::Equ ||
      s.label_form != LabelForm::Plain)
    return;
  // The statement defined its name, here and now, to a plain value. A
  // symbol it entered is that name.
  const Token& name = s.label_token();
  const Symbol* sym = a.symbols.all().size() > trace.symbols_before() ? &a.symbols.all().back() : a.symbols.find(name);
  PlainValue value;
  if (!sym || sym->kind != SymbolKind::Label || sym->defined_pass != 1 || !sym->spelled ||
      sym->declared.file != a.main_file || sym->declared.line != line || sym->declared.column != name.column ||
      sym->declared.context != -1 || !plain(sym->value, value))
    return;
  if (trace.count() > UINT8_MAX || a.radix < 2 || a.radix > 16 || static_cast<int>(value.base) > 3) return;
  Equ e;
  e.symbol = static_cast<uint32_t>(a.symbols.index_of(*sym));
  e.offset = value.offset;
  e.reads = static_cast<uint8_t>(trace.count());
  e.base_and_mode = static_cast<uint8_t>(static_cast<uint8_t>(value.base) | mode_of(a));
  equs_.push_back(e);
  trace_.keep();
  lines_[at] = line_byte(Outcome::Equ, step);
}

void SettledLines::pass_to(size_t at) {
  for (; next_line_ < at; ++next_line_)
    if (outcome_of(lines_[next_line_]) == Outcome::Equ) next_read_ += equs_[next_equ_++].reads;
}

// Line `at`, the next line: whether its outcome is taken. Either way the
// line is passed.
// A radix out of that range gives 0, which no line noted holds.
uint8_t SettledLines::mode_of(const Assembly& a) {
  if (a.radix < 2 || a.radix > 16) return 0;
  return static_cast<uint8_t>((a.dialect == Dialect::Z80 ? 4 : 0) | (a.radix << 3));
}

bool SettledLines::take_next(Assembly& a, size_t at, uint8_t mode) {
  next_line_ = at + 1;
  const Outcome outcome = outcome_of(lines_[at]);
  if (outcome == Outcome::Empty) return a.radix == 10;
  if (outcome != Outcome::Equ) return false;
  const Equ& e = equs_[next_equ_++];
  const size_t first_read = next_read_;
  next_read_ += e.reads;
  if ((e.base_and_mode & ~3) != mode) return false;
  std::vector<Symbol>& symbols = a.symbols.all();
  Symbol& defined = symbols[e.symbol];
  if (defined.kind != SymbolKind::Label || defined.defined_pass != 1 ||
      !holds(defined.value, PlainValue{e.offset, static_cast<Base>(e.base_and_mode & 3)}))
    return false;
  // Declared where the first pass defined it, at this line (and so at the
  // column of its name there), as taking the line leaves it.
  const Position& declared = defined.declared;
  if (declared.file != a.main_file || static_cast<size_t>(declared.line) != at || declared.context != -1) return false;
  for (size_t i = first_read; i < next_read_; ++i) {
    const ReadTrace::Read& r = trace_.kept(i);
    const Symbol& read = symbols[r.symbol];
    if (!has_value(read.kind) || !holds(read.value, r.value)) return false;
  }
  defined.defined_pass = a.pass;
  return true;
}

bool SettledLines::take(Assembly& a, int line) {
  const auto at = static_cast<size_t>(line);
  if (at >= lines_.size() || at < next_line_) return false;
  // The definitions of the lines passed since the last one offered.
  pass_to(at);
  if (!take_next(a, at, mode_of(a))) return false;
  a.stmt.at = Position{a.main_file, line, 0, -1};
  return true;
}

size_t SettledLines::take_run(Assembly& a, int line, size_t most, size_t& characters) {
  const auto first = static_cast<size_t>(line);
  characters = 0;
  if (first >= lines_.size() || first < next_line_) return 0;
  pass_to(first);
  const size_t end = std::min(lines_.size(), first + std::min(most, lines_.size()));
  const uint8_t mode = mode_of(a);
  size_t at = first;
  for (; at < end && step_of(lines_[at]) != 0; ++at) {
    if (!take_next(a, at, mode)) break;
    characters += step_of(lines_[at]);
  }
  if (at > first) a.stmt.at = Position{a.main_file, static_cast<int>(at - 1), 0, -1};
  return at - first;
}

}  // namespace zlas
