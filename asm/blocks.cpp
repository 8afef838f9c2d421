// Collecting and expanding macros and repeat blocks.
#include "asm/blocks.h"

#include <cstdio>

#include "asm/assembly.h"

namespace zlas {

namespace {

std::string to_radix(uint16_t v, int radix) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), kDigits[v % radix]);
    v = static_cast<uint16_t>(v / radix);
  } while (v);
  if (s[0] > '9') s.insert(s.begin(), '0');
  return s;
}

void start_collecting(Assembly& a, BlockKind kind, std::string name, std::vector<std::string> params) {
  Collecting c;
  c.kind = kind;
  c.name = std::move(name);
  c.params = std::move(params);
  c.body = std::make_shared<Body>();
  c.at = a.stmt.column(a.stmt.operation_column);
  a.blocks.collecting = std::move(c);
}

void finish_collecting(Assembly& a) {
  Collecting c = std::move(*a.blocks.collecting);
  a.blocks.collecting.reset();
  c.body->set_params(std::move(c.params));
  if (c.kind == BlockKind::Macro) {
    a.blocks.macros[upper(c.name)] = MacroDef{c.name, c.body, c.at};
    return;
  }
  if (a.reader.expansion_depth() >= kMaxMacroDepth) {
    a.diag.error(c.at, "repeat blocks and macros nested more than " + std::to_string(kMaxMacroDepth) + " deep");
    return;
  }
  Expansion e;
  e.kind = c.kind;
  e.body = c.body;
  e.count = c.kind == BlockKind::Rept ? c.count : c.items.size();
  e.items = std::move(c.items);
  e.context = a.sources.add_context(ContextKind::Repeat, "", c.at);
  e.conditional_depth = a.conditionals.depth();
  a.reader.push_expansion(std::move(e));
}

void define_irp(Assembly& a, size_t pos, bool by_character) {
  const Statement& s = a.stmt;
  const std::vector<Token>& t = s.tokens;
  if (t[pos].kind != TokenKind::Name || !t[pos + 1].is(","))
    return a.statement_error(by_character ? "IRPC name,text expected" : "IRP name,<list> expected");
  const std::string param = upper(t[pos].text);
  std::string_view list = s.rest_text(pos + 2);
  std::vector<std::string> items;
  if (by_character) {
    std::vector<std::string> args = split_arguments(list);
    const std::string text = args.empty() ? "" : unquoted(args[0]);
    for (const char c : text) items.emplace_back(1, c);
  } else {
    // IRP x,<a,b,c>: the list in angle brackets, or the rest of the line.
    std::vector<std::string> args = split_arguments(list);
    const bool bracketed = !list.empty() && list[0] == '<';
    items = bracketed && args.size() == 1 ? split_arguments(args[0]) : args;
  }
  start_collecting(a, by_character ? BlockKind::Irpc : BlockKind::Irp, "", {param});
  a.blocks.collecting->items = std::move(items);
}

}  // namespace

void collect_line(Assembly& a, const SourceLine& line) {
  Collecting& c = *a.blocks.collecting;
  const std::string_view text = strip_macro_comment(line.text);
  Statement words;  // only to find the words that open and close blocks
  words.text = text;
  std::vector<LexError> ignored;
  a.syntax->read(words, a.radix, ignored);
  const std::vector<Token>& t = words.tokens;
  size_t pos = 0;
  if (t[0].kind == TokenKind::Name && (t[1].is(":") || t[1].is("::"))) pos = 2;
  for (size_t i = pos; i <= pos + 1 && t[i].kind == TokenKind::Name; ++i) {
    const Directive d = a.directive(upper(t[i].text));
    if (d == Directive::Macro || d == Directive::Rept || d == Directive::Irp || d == Directive::Irpc) {
      ++c.depth;
      break;
    }
    // ENDM, after a label or none: the label is the body's last line, so
    // that each expansion defines it where the expansion ends.
    if (d == Directive::Endm && (i == pos || (pos == 0 && t[0].column == 1))) {
      if (--c.depth == 0) {
        const size_t label_end = static_cast<size_t>(t[i].column - 1);
        if (i > 0) c.body->push_back(BodyLine{std::string(text.substr(0, label_end)), line.at});
        return finish_collecting(a);
      }
      break;
    }
  }
  c.body->push_back(BodyLine{std::string(text), line.at});
}

void report_open_block(Assembly& a) {
  if (!a.blocks.collecting) return;
  a.diag.error(a.blocks.collecting->at,
               a.blocks.collecting->kind == BlockKind::Macro ? "MACRO without ENDM" : "repeat block without ENDM");
  a.blocks.collecting.reset();
}

void call_macro(Assembly& a, const MacroDef& m, size_t pos) {
  if (a.reader.expansion_depth() >= kMaxMacroDepth) {
    a.statement_error("macros nested more than " + std::to_string(kMaxMacroDepth) + " deep: " + quoted(m.name) +
                      " calls itself without end?");
    return;
  }
  Expansion e;
  e.kind = BlockKind::Macro;
  e.body = m.body;
  e.args = split_arguments(a.stmt.rest_text(pos));
  for (std::string& arg : e.args) {
    if (arg.empty() || arg[0] != '%') continue;
    std::vector<LexError> lex;
    const std::vector<Token> toks = tokenize(std::string_view(arg).substr(1), 1, a.radix, lex);
    size_t p = 0;
    Expr ex;
    ExprError err;
    if (!lex.empty() || !parse_expression(toks, p, ex, err) || toks[p].kind != TokenKind::End) {
      a.statement_error("%" + arg.substr(1) + ": not a value");
      continue;
    }
    const Value v = evaluate(ex, a);
    arg = to_radix(v.offset, a.radix);
  }
  e.context = a.sources.add_context(ContextKind::Macro, m.name, a.stmt.column(a.stmt.operation_column));
  e.conditional_depth = a.conditionals.depth();
  a.reader.push_expansion(std::move(e));
}

void block_directive(Assembly& a, Directive d, size_t pos, const Token* name) {
  const std::vector<Token>& t = a.stmt.tokens;
  switch (d) {
    case Directive::Macro: {
      std::string macro_name = name ? std::string(name->text) : "";
      if (!name) {
        if (t[pos].kind != TokenKind::Name) return a.statement_error("MACRO needs a name");
        macro_name = std::string(t[pos++].text);
        if (t[pos].is(",")) ++pos;
      }
      std::vector<std::string> params;
      while (t[pos].kind == TokenKind::Name) {
        params.push_back(upper(t[pos++].text));
        if (!t[pos].is(",")) break;
        ++pos;
      }
      a.expect_end(pos);
      return start_collecting(a, BlockKind::Macro, macro_name, params);
    }
    case Directive::Rept: {
      Value v;
      size_t count = 0;
      if (a.parse_value(pos, v) && a.expect_end(pos) &&
          a.require_known(v, t[pos > 0 ? pos - 1 : 0].column, "the REPT count"))
        count = v.offset;
      start_collecting(a, BlockKind::Rept, "", {});
      a.blocks.collecting->count = count;
      return;
    }
    case Directive::Irp: return define_irp(a, pos, false);
    case Directive::Irpc: return define_irp(a, pos, true);
    case Directive::Endm: return a.statement_error("ENDM without MACRO or REPT");
    case Directive::Exitm:
      if (a.reader.expansion_depth() == 0) return a.statement_error("EXITM outside a macro");
      a.blocks.exiting_macro = true;
      a.reader.exit_macro();
      a.blocks.exiting_macro = false;
      return;
    case Directive::Local: {
      Expansion* e = a.reader.innermost_expansion();
      if (!e) return a.statement_error("LOCAL outside a macro");
      while (t[pos].kind == TokenKind::Name) {
        e->add_local(upper(t[pos++].text), a.blocks.local_names.make(a.sources));
        if (!t[pos].is(",")) break;
        ++pos;
      }
      a.expect_end(pos);
      return;
    }
    default: return;
  }
}

}  // namespace zlas
