// The statement record's helpers.
#include "asm/statement.h"

namespace zlas {

std::string_view Statement::rest_text(size_t pos) const {
  const Token& t = tokens[pos];
  if (t.kind == TokenKind::End) return {};
  const size_t offset = static_cast<size_t>(t.text.data() - text.data());
  return text.substr(offset);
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
