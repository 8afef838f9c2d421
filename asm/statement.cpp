// The statement record's helpers.
#include "asm/statement.h"

namespace zlas {

std::string_view Statement::rest_text(size_t pos) const {
  const Token& t = tokens[pos];
  if (t.kind == TokenKind::End) return {};
  const size_t offset = static_cast<size_t>(t.text.data() - text.data());
  return text.substr(offset);
}

void Statement::reset() {
  text = {};
  column0 = 1;
  at = Position{};
  tokens.clear();
  for (Expr& e : exprs) {
    e.nodes.clear();
    spare_nodes.push_back(std::move(e.nodes));
  }
  exprs.clear();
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
  if (spare_nodes.empty()) return {};
  std::vector<ExprNode> nodes = std::move(spare_nodes.back());
  spare_nodes.pop_back();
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
