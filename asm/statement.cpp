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
  std::vector<Token> kept_tokens = std::move(tokens);
  std::vector<Expr> kept_exprs = std::move(exprs);
  std::vector<std::vector<ExprNode>> kept_nodes = std::move(spare_nodes);
  for (Expr& e : kept_exprs) {
    e.nodes.clear();
    kept_nodes.push_back(std::move(e.nodes));
  }
  kept_tokens.clear();
  kept_exprs.clear();
  *this = Statement{};
  tokens = std::move(kept_tokens);
  exprs = std::move(kept_exprs);
  spare_nodes = std::move(kept_nodes);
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
