// The conditional directives.
#include "asm/conditionals.h"

#include <string>

#include "asm/assembly.h"
#include "asm/macros.h"
#include "asm/syntax.h"

namespace zlas {

namespace {

// Gives the state of the branch right after the IF. An operand in error gives false whatever the
// directive: IFF and IFNDEF are not turned round then, and a following ELSE is the branch
// assembled.
bool condition(Assembly& a, Directive d, size_t pos) {
  const Statement& s = a.stmt;
  const std::vector<Token>& t = s.tokens;
  bool truth = false;
  switch (d) {
    case Directive::If:
    case Directive::Iff: {
      Value v;
      if (!a.parse_value(pos, v) || !a.expect_end(pos)) return false;
      // A name defined further on has no value yet in the first pass: the
      // condition is taken as false there, and the second pass decides with
      // every value known. Should that change the layout, the first label
      // that moves is a phase error.
      if (!v.known && a.pass == 1) return d == Directive::Iff;
      if (a.require_known(v, s.exprs.back().column, "an IF condition")) truth = v.offset != 0;
      return d == Directive::Iff ? !truth : truth;
    }
    case Directive::If1: return a.pass == 1;
    case Directive::If2: return a.pass == 2;
    case Directive::Ifdef:
    case Directive::Ifndef: {
      if (t[pos].kind != TokenKind::Name) {
        a.statement_error("IFDEF needs a name");
        return false;
      }
      const Symbol* sym = a.symbols.find(t[pos]);
      // A name defined further on is already in the table in the second pass, so being found is
      // not enough: its definition must have been met in this pass. Both passes then choose the
      // same branch. External and common names count without that test.
      truth = sym && sym->kind != SymbolKind::Undefined &&
              (sym->kind == SymbolKind::External || sym->kind == SymbolKind::Common || sym->defined_pass == a.pass);
      return d == Directive::Ifndef ? !truth : truth;
    }
    case Directive::Ifb:
    case Directive::Ifnb: {
      const std::vector<std::string> args = split_arguments(s.rest_text(pos));
      truth = args.empty() || args[0].empty();
      return d == Directive::Ifnb ? !truth : truth;
    }
    case Directive::Ifidn:
    case Directive::Ifdif: {
      const std::vector<std::string> args = split_arguments(s.rest_text(pos));
      // Letter case is ignored. Any number of arguments other than two compares as different, so
      // IFDIF is then true.
      truth = args.size() == 2 && upper(args[0]) == upper(args[1]);
      return d == Directive::Ifdif ? !truth : truth;
    }
    default: return false;
  }
}

}  // namespace

void conditional(Assembly& a, Directive d, size_t pos) {
  Conditionals& open = a.conditionals;
  const bool parent = open.active();
  if (d == Directive::Else) {
    Conditional* c = open.innermost();
    if (!c) return a.statement_error("ELSE without IF");
    if (c->else_seen) return a.statement_error("a second ELSE for one IF");
    c->else_seen = true;
    // After a true IF, `taken` is set and ELSE is off; after a false one it is on. Inside a false
    // branch `taken` is false too, and `parent_active` alone keeps the ELSE off.
    c->active = c->parent_active && !c->taken;
    c->taken = true;
    return;
  }
  if (d == Directive::Endif) {
    if (!open.innermost()) return a.statement_error("ENDIF without IF");
    open.pop();
    return;
  }
  // Under an inactive parent the operand is not evaluated, so it cannot raise errors there. The IF
  // is pushed all the same, for its own ENDIF to pop.
  const bool truth = parent && condition(a, d, pos);
  open.push(Conditional{parent, truth, truth, false, a.stmt.column(a.stmt.operation_column)});
}

void skipped_statement(Assembly& a) {
  Statement& s = a.stmt;
  const std::vector<Token>& t = s.tokens;
  size_t pos = 0;
  if (t[0].kind == TokenKind::Name && (t[1].is(":") || t[1].is("::")))
    pos = 2;
  else if (label_without_colon(s, a))
    pos = 1;
  // Two words are tried, since a name without a colon may stand before the directive. A token that
  // is not a name ends the search.
  for (size_t i = pos; i <= pos + 1 && t[i].kind == TokenKind::Name; ++i) {
    const Directive d = a.directive(t[i].text);
    if (is_conditional(d)) {
      s.operation_column = t[i].column;
      return conditional(a, d, i + 1);
    }
  }
}

}  // namespace zlas
