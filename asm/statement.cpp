// The statement record's helpers.
#include "asm/statement.h"

namespace zlas {

std::string_view Statement::rest_text(size_t pos) const {
  const Token& t = tokens[pos];
  if (t.kind == TokenKind::End) return {};
  const size_t offset = static_cast<size_t>(t.text.data() - text.data());
  return text.substr(offset);
}

namespace {

// A statement's expressions join the spare ones, their node arrays emptied.
// Where the statement took every spare expression (as each of a run of
// one-expression statements does, a table of EQUs), the two arrays trade
// places, each expression staying where it is. Kept out of line, so that
// a statement without expressions pays only for the test.
[[gnu::noinline]] void keep_exprs(std::vector<Expr>& exprs, std::vector<Expr>& spare) {
  for (Expr& e : exprs) e.nodes.clear();
  if (spare.empty()) {
    spare.swap(exprs);
    return;
  }
  for (Expr& e : exprs) spare.push_back(std::move(e));
  exprs.clear();
}

}  // namespace

void Statement::reset() {
  text = {};
  column0 = 1;
  at = Position{};
  tokens.clear();
  if (!exprs.empty()) keep_exprs(exprs, spare_exprs);
  label_form = LabelForm::None;
  label = 0;
  label_names_directive = false;
  operation = Operation::None;
  directive = Directive::None;
  mnemonic.clear();
  operation_token = 0;
  operands = 0;
  operation_column = 0;
  start = 0;
}

std::vector<ExprNode> Statement::take_nodes() {
  if (spare_exprs.empty()) return {};
  std::vector<ExprNode> nodes = std::move(spare_exprs.back().nodes);
  spare_exprs.pop_back();
  return nodes;
}

std::string unquoted(std::string_view text) {
  if (text.size() >= 2 && (text[0] == '\'' || text[0] == '"') && text.back() == text[0])
    text = text.substr(1, text.size() - 2);
  return std::string(text);
}

bool shapes_blocks(Directive d) {
  return is_conditional(d) || d == Directive::Macro || d == Directive::Endm || d == Directive::Rept ||
         d == Directive::Irp || d == Directive::Irpc || d == Directive::Exitm || d == Directive::Local ||
         d == Directive::End;
}

}  // namespace zlas
