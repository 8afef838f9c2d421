// Evaluation and operand reading for the units of the assembler.
#include "asm/assembly.h"

namespace zlas {

// Gives the expressions of the statement in hand their values and offers the units common operand
// checks. An operand is parsed from the statement's tokens into stmt.exprs, then evaluated by its
// index there, with symbol_value answering for names. The passes differ in what an unsettled name
// means: the first lets an unknown value through, the second reports it and goes on with absolute
// 0. While a trace is set, symbol_value records in it each symbol it looks up.
Value Assembly::symbol_value(const ExprNode& node) {
  Symbol& s = symbols.get(node.name, node.hash);
  if (trace) trace->read(static_cast<uint32_t>(symbols.index_of(s)), s);
  switch (s.kind) {
    case SymbolKind::Undefined: return undefined_value(node);
    case SymbolKind::Label:
    case SymbolKind::Variable:
      if (!s.value.known && final_pass()) return value_not_known(node);
      return s.value;
    case SymbolKind::External:
    case SymbolKind::Common: {
      Value v;
      v.base = Base::Symbol;
      v.symbol = symbols.reference(symbols.index_of(s));
      return v;
    }
  }
  return Value::absolute(0);
}

// A name with no definition: an 8080 register's number, in the first pass
// a forward reference, else an error.
Value Assembly::undefined_value(const ExprNode& node) {
  uint16_t named = 0;
  // Reached only when the symbol table has no definition, so a program's own symbol wins over a
  // register name.
  if (dialect == Dialect::I8080 && name_value_8080(upper(node.name), named)) return Value::absolute(named);
  if (final_pass()) {
    error(node.column, "undefined symbol " + quoted(node.name));
    return Value::absolute(0);
  }
  return Value::unknown();
}

Value Assembly::value_not_known(const ExprNode& node) {
  error(node.column, quoted(node.name) + " is used before its value is known");
  return Value::absolute(0);
}

Value Assembly::location_at(uint32_t pc) const {
  const Segment& s = segments.current();
  return segments.location_at(pc, s.kind == SegmentKind::Common ? symbols.reference(s.symbol) : 0);
}

// name## declares an external where it is used.
void Assembly::declare_marked_externals(const Expr& e) {
  for (const ExprNode& node : e.nodes) {
    if (!node.external) continue;
    Symbol& s = symbols.get(node.name, node.hash);
    if (s.kind == SymbolKind::Undefined) {
      // This happens at parse time, before evaluation, so symbol_value already finds an external
      // and not an undefined name. A second name## finds the kind set and changes nothing.
      s.kind = SymbolKind::External;
      s.declared = stmt.column(node.column);
      s.name = std::string(node.name);
      s.spelled = true;
    } else if (s.kind != SymbolKind::External) {
      error(node.column, quoted(node.name) + " is defined in this module; it cannot be an external reference");
    }
  }
}

bool Assembly::parse_expr_at(size_t& pos, int& handle) {
  Expr& e = stmt.exprs.emplace_back();
  e.nodes = stmt.take_nodes();
  ExprError err;
  if (!parse_expression(stmt.tokens, pos, e, err)) {
    // A failed parse takes its entry out again, so the last index still belongs to an operand that
    // parsed; handle is left as it was.
    stmt.exprs.pop_back();
    diag.error(stmt.column(err.column), err.message);
    return false;
  }
  if (e.marks_external) declare_marked_externals(e);
  handle = static_cast<int>(stmt.exprs.size() - 1);
  return true;
}

bool Assembly::parse_value(size_t& pos, Value& v) {
  int handle = -1;
  if (!parse_expr_at(pos, handle)) return false;
  v = eval(handle);
  return true;
}

bool Assembly::expect_end(size_t pos) {
  const Token& t = stmt.tokens[pos];
  if (t.kind == TokenKind::End) return true;
  diag.error(stmt.column(t.column), "unexpected " + quoted(t.text));
  return false;
}

bool Assembly::require_known(const Value& v, int column, const char* what) {
  // Both conditions matter: a known relocatable address is refused as well as a forward reference,
  // each with its own message.
  if (v.known && v.is_absolute()) return true;
  diag.error_always(stmt.column(column),
                    std::string(what) + (v.known ? " must be a constant" : " must not use a name defined further on"));
  return false;
}

void Assembly::advance(uint32_t n, bool bytes) {
  // segments.advance returns true when the limit is passed.
  if (segments.advance(n, bytes)) statement_error("the segment grows past 64K");
}

}  // namespace zlas
