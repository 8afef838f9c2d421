// Definitions, declarations and records of symbols.
#include "asm/symbols.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "asm/assembly.h"
#include "asm/emission.h"
#include "asm/expr.h"

namespace zlas {

namespace {

// Whether two values known in both passes name one place. A value the
// linker evaluates is not compared: its tree names symbols by their entries
// in the first pass and by their records in the second.
bool moved(const Value& was, const Value& is) {
  // An unknown value on either side counts as not moved, so a caller that needs proof of equality
  // must test `known` itself, as define_symbol does for a repeated EQU.
  if (!was.known || !is.known || was.base == Base::Linker || is.base == Base::Linker) return false;
  // Offset alone does not settle it: offset 0100 in code and offset 0100 in data are different
  // places. The symbol matters only for values relative to one.
  return was.base != is.base || was.offset != is.offset || (was.base == Base::Symbol && was.symbol != is.symbol);
}

// The second pass places labels where the first did: every reference made
// before a label's definition used the first pass's value. A label (or EQU)
// that the second pass gives another value is the first fault of the
// layout; the labels after it move with it, so it is reported alone.
void check_phase(Assembly& a, const Symbol& s, const Value& v, const Position& at) {
  // `s.value` must still hold the first pass's value here, so define_symbol calls this before it
  // stores `v`.
  if (a.phase_error_reported || !moved(s.value, v)) return;
  a.phase_error_reported = true;
  a.diag.error(
      at, "phase error: " + s.name + " is " + hex4(v.offset) + ", was " + hex4(s.value.offset) + " in the first pass");
}

}  // namespace

void define_symbol(Assembly& a, const Token& name, const Value& v, SymbolKind kind) {
  // Tested before the table is asked, since get() would enter the reserved word as a symbol.
  if (!register_spelling(a.dialect, name.text).empty()) {
    a.diag.error(a.stmt.column(name.column), quoted(name.text) + " is a reserved word and cannot be a symbol");
    return;
  }
  Symbol& s = a.symbols.get(name);
  const Position at = a.stmt.column(name.column);
  if (s.kind == SymbolKind::External || s.kind == SymbolKind::Common) {
    a.diag.error(at, quoted(name.text) +
                         (s.kind == SymbolKind::External ? " is declared external" : " names a common block") +
                         " and cannot be defined here");
    return;
  }
  // A variable may be set again within a pass. In the second pass the entry still carries
  // defined_pass 1, so the first SET there is accepted as well.
  const bool redefinable = kind == SymbolKind::Variable && (s.kind == SymbolKind::Variable || s.defined_pass != a.pass);
  // The same EQU again, with the same value, changes nothing.
  const bool same_equ = kind == SymbolKind::Label && s.kind == SymbolKind::Label && a.stmt.label_names_directive &&
                        a.stmt.directive == Directive::Equ && s.value.known && v.known && v.base != Base::Linker &&
                        !moved(s.value, v);
  // Returning here leaves `declared` at the first EQU, the line a later conflict will name.
  if (s.defined_pass == a.pass && same_equ) return;
  // Only a definition made in the current pass is a duplicate; a label met again in the second
  // pass carries defined_pass 1 and goes on to the phase check.
  if (s.defined_pass == a.pass && !redefinable) {
    a.diag.error(at, quoted(name.text) + " is already defined" +
                         (s.declared.line > 0 ? " (at line " + std::to_string(s.declared.line) + ")" : ""));
    return;
  }
  // Variables are left out because they may differ rightly: after X SET 1 and X SET 2 the first
  // pass ends with 2, and the second begins by setting 1.
  if (a.final_pass() && kind == SymbolKind::Label && s.kind == SymbolKind::Label && s.defined_pass == 1)
    check_phase(a, s, v, at);
  s.kind = kind;
  s.value = v;
  s.defined_pass = a.pass;
  s.declared = at;
  // If `foo` was only referred to and the label is written `Foo`, the entry becomes `Foo`; a later
  // `FOO` no longer changes it.
  if (!s.spelled) {
    // A name met first here holds this spelling already.
    if (!(s.name == name.text)) s.name = name.text;
    s.spelled = true;
  }
}

void define_label(Assembly& a, const Token& name, bool make_public) {
  a.emit->list_address();
  define_symbol(a, name, a.current_location(), SymbolKind::Label);
  if (make_public) a.symbols.get(name).is_public = true;
}

void declare_public(Assembly& a, size_t pos, bool weak) {
  const std::vector<Token>& t = a.stmt.tokens;
  for (;;) {
    // The End token is not a name, so an empty list or a trailing comma stops here without a
    // bounds check. Names already read stay public.
    if (t[pos].kind != TokenKind::Name) return a.statement_error("a name expected");
    Symbol& s = a.symbols.get(t[pos]);
    s.is_public = true;
    // Weakness sticks: a later PUBLIC of the same name does not take it away.
    s.is_weak = s.is_weak || weak;
    // A symbol already defined keeps the position of its definition; otherwise this is the place
    // check_records reports if no definition follows.
    if (s.kind == SymbolKind::Undefined) s.declared = a.stmt.column(t[pos].column);
    if (!s.spelled) {
      s.name = std::string(t[pos].text);
      s.spelled = true;
    }
    ++pos;
    if (t[pos].kind == TokenKind::End) return;
    if (!t[pos].is(",")) return void(a.expect_end(pos));
    ++pos;
  }
}

void declare_external(Assembly& a, size_t pos) {
  const std::vector<Token>& t = a.stmt.tokens;
  for (;;) {
    if (t[pos].kind != TokenKind::Name) return a.statement_error("a name expected");
    const Token& name = t[pos++];
    uint16_t size = 0;
    if (t[pos].is("(")) {
      ++pos;
      Value v;
      // Kept now because parse_value moves `pos` past the expression.
      const int column = t[pos].column;
      if (!a.parse_value(pos, v)) return;
      if (!t[pos].is(")")) return a.error_at(t[pos].column, "')' expected");
      ++pos;
      if (a.require_known(v, column, "the size of an external")) size = v.offset;
    }
    // Looked up only after the size is parsed: the reference points into the table's vector, and
    // an entry added in between could move it.
    Symbol& s = a.symbols.get(name);
    if (s.kind == SymbolKind::Label || s.kind == SymbolKind::Variable || s.kind == SymbolKind::Common) {
      a.error_at(name.column, quoted(name.text) + " is defined in this module and cannot be external");
    } else {
      s.kind = SymbolKind::External;
      // The largest request wins: sizes 4, then 10, then none leave 10, and repeating the
      // declarations in the second pass changes nothing.
      s.size = std::max(s.size, size);
      s.declared = a.stmt.column(name.column);
      if (!s.spelled) {
        s.name = std::string(name.text);
        s.spelled = true;
      }
    }
    if (t[pos].kind == TokenKind::End) return;
    if (!t[pos].is(",")) return void(a.expect_end(pos));
    ++pos;
  }
}

void check_records(Assembly& a) {
  std::unordered_map<std::string, const Symbol*> cut_names;
  for (const Symbol& s : a.symbols.all()) {
    // Symbols without a record never reach the linker, so their names may clash freely. This
    // relies on assign_records having run.
    if (s.record < 0) continue;
    if (s.is_public && s.kind != SymbolKind::External && s.kind != SymbolKind::Common) {
      if (s.kind == SymbolKind::Undefined) {
        a.diag.error(s.declared, "public symbol " + quoted(s.name) + " is never defined");
      } else if (public_symbol_type(s.value, s.is_weak) == 0) {
        a.diag.error(s.declared, quoted(s.name) + (s.is_weak ? " is weak, so its value must be absolute"
                                                             : " cannot be public: its value is neither absolute nor "
                                                               "an address in this module's code, data or "
                                                               "uninitialised data"));
      }
    } else if (s.is_public) {
      a.diag.error(s.declared, quoted(s.name) + " is external or a common block and cannot also be public");
    }
    const std::string cut = s.name.substr(0, 8);
    // The first holder of a cut name stays in the map: `longname1`, `longname2` and `longname3`
    // give two warnings, both against `longname1`. Letter case counts in this comparison.
    const auto [it, added] = cut_names.try_emplace(cut, &s);
    if (!added)
      a.diag.warning(s.declared, quoted(s.name) + " and " + quoted(it->second->name) +
                                     " are one name to the linker: both are cut to " + quoted(cut));
  }
}

std::vector<SymbolOut> symbol_records(const SymbolTable& symbols) {
  std::vector<SymbolOut> out;
  for (const Symbol& s : symbols.all()) {
    // assign_records numbers the records in table order, so walking the table and skipping the
    // same symbols yields them in record order.
    if (s.record < 0) continue;
    if (s.kind == SymbolKind::External)
      out.push_back(SymbolOut{s.name, objfmt::kExternal, s.size, s.declared});
    else if (s.kind == SymbolKind::Common)
      out.push_back(SymbolOut{s.name, objfmt::kCommon, s.size, s.declared});
    else
      out.push_back(SymbolOut{s.name, public_symbol_type(s.value, s.is_weak), s.value.offset, s.declared});
  }
  return out;
}

std::vector<ListSymbol> listed_symbols(const SymbolTable& symbols) {
  std::vector<ListSymbol> out;
  for (const Symbol& s : symbols.all()) {
    ListSymbol l{s.name, s.value.offset, symbols.mark_of(s.value), ""};
    switch (s.kind) {
      case SymbolKind::Undefined: l.attributes = "undefined"; break;
      case SymbolKind::Label: break;
      case SymbolKind::Variable: l.attributes = "variable"; break;
      // The whole entry is replaced, since an external is listed by its requested size rather than
      // by a value; the public and weak marks must therefore be added after the switch.
      case SymbolKind::External: l = ListSymbol{s.name, s.size, '*', "external"}; break;
      case SymbolKind::Common: l = ListSymbol{s.name, s.size, '!', "common block (size)"}; break;
    }
    if (s.is_public) l.attributes += l.attributes.empty() ? "public" : ", public";
    // The leading comma is right because declare_public sets is_weak only together with is_public,
    // so the text is not empty here.
    if (s.is_weak) l.attributes += ", weak";
    out.push_back(std::move(l));
  }
  std::sort(out.begin(), out.end(),
            [](const ListSymbol& a, const ListSymbol& b) { return upper(a.name) < upper(b.name); });
  return out;
}

}  // namespace zlas
