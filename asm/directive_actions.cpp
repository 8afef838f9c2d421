// The directives' actions.
#include "asm/directive_actions.h"

#include <algorithm>
#include <array>
#include <string>

#include "asm/assembly.h"
#include "asm/emission.h"
#include "asm/symbols.h"

namespace zlas {

namespace {

using Action = void (*)(Assembly& a, size_t pos, const Token* name);

// ---- symbols ----

void equate(Assembly& a, size_t pos, const Token* name, SymbolKind kind) {
  if (!name) return a.statement_error("this directive needs a name before it");
  Value v;
  // The whole line is checked before anything is defined, so a statement with a bad operand or
  // trailing text leaves the symbol as it was.
  if (!a.parse_value(pos, v) || !a.expect_end(pos)) return;
  a.emit->list_value(v);
  define_symbol(a, *name, v, kind);
}

// EQU and SET differ only in the symbol kind they hand to `define_symbol`.
void equ(Assembly& a, size_t pos, const Token* name) { equate(a, pos, name, SymbolKind::Label); }
void set(Assembly& a, size_t pos, const Token* name) { equate(a, pos, name, SymbolKind::Variable); }
void public_names(Assembly& a, size_t pos, const Token*) { declare_public(a, pos, false); }
void weak_names(Assembly& a, size_t pos, const Token*) { declare_public(a, pos, true); }
void external_names(Assembly& a, size_t pos, const Token*) { declare_external(a, pos); }

// ---- data ----

// In the system family `$` in a list of data is the address of the item
// it stands in (DB 18H,X-$-1 is a relative jump to X), elsewhere the
// address of the statement.
void locate_item(Assembly& a) {
  // With DB 18H,X-$-1 at 100H, the second item stands at 101H, so it yields X-102H: the distance
  // from the end of the two-byte jump.
  if (a.family == SourceFamily::System) a.stmt.start = a.segments.current().pc;
}

// Items are emitted as they are read, one after the other. An error ends the statement, but the
// items before it have already gone out.
void data_bytes(Assembly& a, size_t pos, bool last_char_high) {
  const std::vector<Token>& t = a.stmt.tokens;
  if (t[pos].kind == TokenKind::End) return a.statement_error("DB needs a value");
  for (;;) {
    locate_item(a);
    // A string is taken as text only when it is the whole item. In 'A'+1 the token after the
    // string is neither a comma nor the end, so the item goes to the expression parser.
    if (t[pos].kind == TokenKind::String && (t[pos + 1].is(",") || t[pos + 1].kind == TokenKind::End)) {
      const std::string s = string_chars(t[pos]);
      for (size_t i = 0; i < s.size(); ++i) {
        // Bit 7 is set on the last character of each string, not just of the statement: DC
        // 'AB','C' gives 41H, C2H, C3H. Items that are expressions are left as they are.
        const bool high = last_char_high && i + 1 == s.size();
        a.emit->literal(static_cast<uint8_t>(s[i] | (high ? 0x80 : 0)));
      }
      ++pos;
    } else {
      int handle = -1;
      if (!a.parse_expr_at(pos, handle)) return;
      // The parser hands back an index into the statement's expressions and moves `pos` past the
      // item, so the tests below look at what follows it.
      a.emit->field(Field::Byte, a.stmt.exprs[static_cast<size_t>(handle)]);
    }
    if (t[pos].kind == TokenKind::End) return;
    if (!t[pos].is(",")) return void(a.expect_end(pos));
    ++pos;
  }
}

void db(Assembly& a, size_t pos, const Token*) { data_bytes(a, pos, false); }
void dc(Assembly& a, size_t pos, const Token*) { data_bytes(a, pos, true); }

// Works like `data_bytes`, but a string has no branch of its own: every item is parsed as an
// expression and emitted as one word.
void dw(Assembly& a, size_t pos, const Token*) {
  const std::vector<Token>& t = a.stmt.tokens;
  if (t[pos].kind == TokenKind::End) return a.statement_error("DW needs a value");
  for (;;) {
    locate_item(a);
    int handle = -1;
    if (!a.parse_expr_at(pos, handle)) return;
    a.emit->field(Field::Word, a.stmt.exprs[static_cast<size_t>(handle)]);
    if (t[pos].kind == TokenKind::End) return;
    if (!t[pos].is(",")) return void(a.expect_end(pos));
    ++pos;
  }
}

void ds(Assembly& a, size_t pos, const Token*) {
  const std::vector<Token>& t = a.stmt.tokens;
  Value n;
  const int column = t[pos].column;
  // The size must be known in the first pass already, because the addresses of all that follows in
  // the segment depend on it.
  if (!a.parse_value(pos, n) || !a.require_known(n, column, "the size of DS")) return;
  a.emit->list_address();
  if (t[pos].is(",")) {
    ++pos;
    Value fill;
    const int fill_column = t[pos].column;
    if (!a.parse_value(pos, fill) || !a.expect_end(pos)) return;
    // Unlike the size, the fill value may still be unknown. Zero stands in for it, and the space
    // taken is the same, since that comes from `n.offset` alone.
    if (!fill.known) fill = Value::absolute(0);
    return a.emit->fill(n.offset, fill, fill_column);
  }
  if (!a.expect_end(pos)) return;
  a.emit->reserve(n.offset);
}

// ---- segments ----

void select_segment(Assembly& a, size_t index, size_t pos) {
  // The segment is selected before the end of the line is checked, so trailing text is an error
  // but the change stands. A true result means that a phase was in force and has been ended.
  if (a.segments.select(index)) a.diag.warning(a.stmt.column(a.stmt.operation_column), "a segment change ends .PHASE");
  a.expect_end(pos);
}

void cseg(Assembly& a, size_t pos, const Token*) { select_segment(a, Segments::kCode, pos); }
void dseg(Assembly& a, size_t pos, const Token*) { select_segment(a, Segments::kData, pos); }
void useg(Assembly& a, size_t pos, const Token*) { select_segment(a, Segments::kUdata, pos); }
void aseg(Assembly& a, size_t pos, const Token*) { select_segment(a, Segments::kAbsolute, pos); }

void common(Assembly& a, size_t pos, const Token*) {
  const std::vector<Token>& t = a.stmt.tokens;
  // COMMON // has no name between the slashes and uses this one.
  std::string name = "$BLANK";
  int column = a.stmt.operation_column;
  if (!t[pos].is("/")) return a.statement_error("COMMON /name/ expected");
  ++pos;
  if (t[pos].kind == TokenKind::Name) {
    name = std::string(t[pos].text);
    column = t[pos].column;
    ++pos;
  }
  if (!t[pos].is("/")) return a.statement_error("COMMON /name/ expected");
  // Checked before the symbol table is touched, so a malformed line claims no name.
  if (!a.expect_end(pos + 1)) return;
  Symbol& s = a.symbols.get(name);
  // A name that is already a common block passes: a repeated COMMON selects the same block again.
  if (s.kind != SymbolKind::Undefined && s.kind != SymbolKind::Common)
    return a.error_at(column, quoted(name) + " is already a symbol of another kind and cannot name a common block");
  // The first COMMON for a name turns the symbol into a block and records its position and
  // spelling; later ones leave these alone.
  if (s.kind == SymbolKind::Undefined) {
    s.kind = SymbolKind::Common;
    s.declared = a.stmt.column(column);
    s.spelled = true;
    s.name = name;
  }
  a.segments.select_common(a.symbols.index_of(s));
}

void org(Assembly& a, size_t pos, const Token*) {
  Value v;
  const int column = a.stmt.tokens[pos].column;
  if (!a.parse_value(pos, v) || !a.expect_end(pos)) return;
  if (a.segments.phased_here()) return a.error_at(column, "ORG inside .PHASE: end the phase with .DEPHASE first");
  // This must come before `location()` is read below: the call can change the current segment, and
  // the statement's start then has to be taken again from the new one.
  if (a.segments.origin_selects_absolute()) a.stmt.start = a.segments.current().pc;
  const Value here = a.location();
  if (!v.known) return void(a.require_known(v, column, "ORG"));
  // An absolute value is accepted in any segment and used as an offset there, so ORG 100H under
  // CSEG means offset 100H of the code. A relocatable value must share both base and symbol with
  // the current location: ORG $+10H passes, a data label under CSEG does not. Comparing the symbol
  // tells one common block from another.
  if (!v.is_absolute() && (v.base != here.base || v.symbol != here.symbol))
    return a.error_at(column, "ORG needs an offset in the current segment");
  a.segments.set_origin(v.offset);
  a.emit->list_address();
}

void phase(Assembly& a, size_t pos, const Token*) {
  Value v;
  const int column = a.stmt.tokens[pos].column;
  if (!a.parse_value(pos, v) || !a.expect_end(pos) || !a.require_known(v, column, "the .PHASE address")) return;
  // Only a warning: the new phase is started all the same, with no .DEPHASE needed in between.
  if (a.segments.phase())
    a.diag.warning(a.stmt.column(a.stmt.operation_column), ".PHASE inside .PHASE: the new address counts from here");
  a.segments.start_phase(v.offset);
}

void dephase(Assembly& a, size_t pos, const Token*) {
  if (!a.segments.phase()) return a.statement_error(".DEPHASE without .PHASE");
  a.segments.end_phase();
  a.expect_end(pos);
}

// ---- the module and its sources ----

void module_name(Assembly& a, size_t pos, const Token*) {
  const std::vector<Token>& t = a.stmt.tokens;
  // The name may be a plain word or a string, with or without parentheses; an opening one makes
  // the closing one required.
  const bool paren = t[pos].is("(");
  if (paren) ++pos;
  const Token& n = t[pos];
  std::string name;
  if (n.kind == TokenKind::Name)
    name = std::string(n.text);
  else if (n.kind == TokenKind::String)
    name = string_chars(n);
  else
    return a.statement_error("NAME needs a module name");
  ++pos;
  if (paren) {
    if (!t[pos].is(")")) return a.error_at(t[pos].column, "')' expected");
    ++pos;
  }
  if (!a.expect_end(pos)) return;
  // Only a quoted name can be empty, as a name token has at least one character.
  if (name.empty()) return a.error_at(n.column, "the module name is empty");
  if (name.size() > 8)
    a.diag.warning(a.stmt.column(n.column), "module name " + quoted(name) + " is cut to " + quoted(name.substr(0, 8)));
  // The first eight characters are kept: LONGMODULE becomes LONGMODU, and a shorter name stays
  // whole.
  a.module_name = name.substr(0, 8);
}

void end(Assembly& a, size_t pos, const Token*) {
  const std::vector<Token>& t = a.stmt.tokens;
  if (t[pos].kind != TokenKind::End) {
    Value v;
    const int column = t[pos].column;
    if (!a.parse_value(pos, v) || !a.expect_end(pos)) return;
    // A refused start address is reported, but END still takes effect: the code below runs and the
    // reader is stopped.
    if (v.base == Base::Linker)
      a.error_at(column, "the start address must be an address or a constant");
    else
      a.entry = v;
  }
  // Each open IF is reported at its own position, not at END. The stack is cleared only
  // afterwards, since the loop reads from it.
  for (const Conditional& c : a.conditionals.open()) a.diag.error(c.at, "IF without ENDIF before END");
  a.conditionals.clear();
  a.reader.stop();
}

void include_file(Assembly& a, size_t pos, bool maclib) {
  std::string name(a.stmt.rest_text(pos));
  // A name not in quotes ends at a blank or a comment.
  if (!name.empty() && name[0] != '\'' && name[0] != '"') name = name.substr(0, name.find_first_of(" \t;"));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  // Blanks at the end are gone by now, so a closing quote is the last character when the quotes
  // are taken off.
  name = unquoted(name);
  if (name.empty()) return a.statement_error(maclib ? "MACLIB needs a name" : "INCLUDE needs a file name");
  // MACLIB FOO looks for FOO.LIB; a name that already has a dot is used as written.
  if (maclib && name.find('.') == std::string::npos) name += ".LIB";
  // The search is given the path of the file this statement stands in, not that of the main
  // source, so a nested include can be found from its own file.
  std::string path = find_include(name, a.sources.file(a.stmt.at.file).path, a.options.include_dirs);
  // INCLUDE NAME without an extension reads NAME.MAC where NAME is not found.
  if (path.empty() && !maclib && name.find('.') == std::string::npos)
    path = find_include(name + ".MAC", a.sources.file(a.stmt.at.file).path, a.options.include_dirs);
  // A name that was not found and a file that could not be loaded both end as a negative number
  // and share one message.
  const int file = path.empty() ? -1 : a.sources.load(path);
  const Position at = a.stmt.column(a.stmt.operation_column);
  if (file < 0) return a.diag.error(at, "cannot open include file " + quoted(name));
  if (a.sources.file(file).binary)
    return a.statement_error(quoted(path) + " is not assembly source: it holds binary data");
  // Catches a file that includes itself through others as well, since the reader is asked about
  // the files it has open; the depth limit below bounds chains of different files.
  if (a.reader.file_open(file)) return a.statement_error(quoted(path) + " includes itself");
  if (a.reader.include_depth() >= kMaxIncludeDepth)
    return a.statement_error("includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep");
  // The context ties messages from the new file back to this statement. The depth of open IFs goes
  // along so that those opened inside the file can be told from the ones around it when it ends.
  a.reader.push_file(file, a.sources.add_context(ContextKind::Include, "", at), a.conditionals.depth());
}

void include(Assembly& a, size_t pos, const Token*) { include_file(a, pos, false); }
void maclib(Assembly& a, size_t pos, const Token*) { include_file(a, pos, true); }

void dialect_8080(Assembly& a, size_t, const Token*) { a.dialect = Dialect::I8080; }
void dialect_z80(Assembly& a, size_t, const Token*) { a.dialect = Dialect::Z80; }

void radix(Assembly& a, size_t pos, const Token*) {
  // The radix is always written in decimal.
  const Token& n = a.stmt.tokens[pos];
  uint32_t r = 0;
  std::string err;
  // The fixed 10 is what keeps .RADIX independent of the radix in force: after .RADIX 16, the
  // operand of .RADIX 10 would otherwise read as sixteen. The range is tested last because `r` is
  // set only once the number has been parsed.
  if (n.kind != TokenKind::Number || !parse_number(n.text, 10, r, err) || r < 2 || r > 16)
    return a.statement_error(".RADIX needs a number from 2 to 16");
  a.radix = static_cast<int>(r);
}

// ---- the listing ----

void title(Assembly& a, size_t pos, const Token*) { a.emit->set_title(unquoted(a.stmt.rest_text(pos))); }
void subtitle(Assembly& a, size_t pos, const Token*) { a.emit->set_subtitle(unquoted(a.stmt.rest_text(pos))); }
void page(Assembly& a, size_t, const Token*) { a.emit->new_page(); }
void list_on(Assembly& a, size_t, const Token*) { a.listing.on = true; }
void list_off(Assembly& a, size_t, const Token*) { a.listing.on = false; }
void list_false_branches(Assembly& a, size_t, const Token*) { a.listing.false_branches = true; }
void hide_false_branches(Assembly& a, size_t, const Token*) { a.listing.false_branches = false; }
// Flips whatever state .SFCOND, .LFCOND or an earlier toggle left, while those two set it
// outright.
void toggle_false_branches(Assembly& a, size_t, const Token*) { a.listing.false_branches = !a.listing.false_branches; }
void list_expansions(Assembly& a, size_t, const Token*) { a.listing.expansions = true; }
void hide_expansions(Assembly& a, size_t, const Token*) { a.listing.expansions = false; }
void cross_reference(Assembly& a, size_t pos, const Token*) {
  // `pos` is the first operand, so the token before it is the directive itself, and the warning
  // shows the word that was written.
  a.diag.warning(a.stmt.column(a.stmt.operation_column),
                 "no cross-reference listing is made: " + upper(a.stmt.tokens[pos - 1].text) + " is ignored");
}

// ---- messages ----

// .PRINTX: the first character after it delimits the message.
void print_message(Assembly& a, size_t pos, const Token*) {
  std::string_view text = a.stmt.rest_text(pos);
  if (!text.empty()) {
    // The search starts at 1 to skip the opening delimiter. For *hello* the closing one is found
    // at 6, and the five characters from 1 are kept. Without a closing delimiter the rest of the
    // line is the message.
    const size_t close = text.find(text[0], 1);
    text = close == std::string_view::npos ? text.substr(1) : text.substr(1, close - 1);
  }
  a.diag.print(std::string(text));
}

// The rest of the line, as written, becomes the text of the error.
void user_error(Assembly& a, size_t pos, const Token*) { a.statement_error(std::string(a.stmt.rest_text(pos))); }

void request(Assembly& a, size_t, const Token*) {
  a.diag.warning(a.stmt.column(a.stmt.operation_column),
                 ".REQUEST is not recorded in the object module: name the libraries to the linker");
}

// .COMMENT is taken by the line before its statements are read.
void nothing(Assembly&, size_t, const Token*) {}

struct ActionEntry {
  Directive directive;
  Action action;
};

// clang-format off
constexpr ActionEntry kActions[] = {
    {Directive::Cseg, cseg},        {Directive::Dseg, dseg},       {Directive::Useg, useg},
    {Directive::Aseg, aseg},        {Directive::Common, common},   {Directive::Org, org},
    {Directive::Db, db},            {Directive::Dc, dc},           {Directive::Dw, dw},
    {Directive::Ds, ds},            {Directive::Equ, equ},         {Directive::Set, set},
    {Directive::Public, public_names}, {Directive::Weak, weak_names}, {Directive::Extrn, external_names},
    {Directive::Name, module_name}, {Directive::End, end},         {Directive::Include, include},
    {Directive::Maclib, maclib},
    {Directive::Dialect8080, dialect_8080}, {Directive::DialectZ80, dialect_z80}, {Directive::Radix, radix},
    {Directive::Title, title},      {Directive::Subttl, subtitle}, {Directive::Page, page},
    {Directive::List, list_on},     {Directive::Xlist, list_off},
    {Directive::Sfcond, hide_false_branches}, {Directive::Lfcond, list_false_branches},
    {Directive::Lall, list_expansions},       {Directive::Sall, hide_expansions},
    {Directive::Printx, print_message},       {Directive::UserError, user_error},
    {Directive::Request, request},
    {Directive::Phase, phase},      {Directive::Dephase, dephase}, {Directive::Comment, nothing},
    {Directive::Cref, cross_reference},       {Directive::Tfcond, toggle_false_branches},
};
// clang-format on

constexpr size_t kDirectiveCount = static_cast<size_t>(Directive::Tfcond) + 1;

// Places each action at its directive's own number, so the order of `kActions` does not matter. A
// directive without an entry keeps a null action.
constexpr std::array<Action, kDirectiveCount> action_table() {
  std::array<Action, kDirectiveCount> table{};
  for (const ActionEntry& e : kActions) table[static_cast<size_t>(e.directive)] = e.action;
  return table;
}

// Sized by `Tfcond`, which must therefore stay the last directive: one added after it would index
// past the end of the table.
constexpr std::array<Action, kDirectiveCount> kTable = action_table();

}  // namespace

// Conditionals and block statements go to their own handlers first, as they have no entry in the
// table. The rest are looked up by number, and a null action means that the directive does nothing
// here.
void run_directive(Assembly& a, Directive d, size_t pos, const Token* name) {
  if (is_conditional(d)) return conditional(a, d, pos);
  if (is_block(d)) return block_directive(a, d, pos, name);
  const Action action = kTable[static_cast<size_t>(d)];
  if (action) action(a, pos, name);
}

}  // namespace zlas
