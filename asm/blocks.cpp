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
  c.body = kind == BlockKind::Macro ? std::make_shared<Body>() : a.blocks.repeat_body();
  c.at = a.stmt.column(a.stmt.operation_column);
  a.blocks.collecting = std::move(c);
}

void finish_collecting(Assembly& a) {
  Collecting c = std::move(*a.blocks.collecting);
  a.blocks.collecting.reset();
  c.body->set_params(c.params);
  if (c.kind == BlockKind::Macro) {
    a.blocks.define(upper(c.name), MacroDef{c.name, c.body, c.at});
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

// The text between the brackets of `<text>` (blanks after it allowed) when
// that text holds no bracket, quote or `;`; else a view of no data.
std::string_view plain_bracketed(std::string_view list) {
  size_t end = list.size();
  while (end > 0 && (list[end - 1] == ' ' || list[end - 1] == '\t' || list[end - 1] == '\r')) --end;
  if (end < 2 || list[0] != '<' || list[end - 1] != '>') return {};
  const std::string_view inner = list.substr(1, end - 2);
  if (inner.find_first_of("<>'\";") != std::string_view::npos) return {};
  return inner;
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
    // A list that is one pair of brackets around plain text (no brackets,
    // quotes or `;` within) is the text between them, split at once.
    if (const std::string_view inner = plain_bracketed(list); inner.data()) {
      items = split_arguments(inner);
    } else {
      std::vector<std::string> args = split_arguments(list);
      const bool bracketed = !list.empty() && list[0] == '<';
      items = bracketed && args.size() == 1 ? split_arguments(args[0]) : args;
    }
  }
  start_collecting(a, by_character ? BlockKind::Irpc : BlockKind::Irp, "", {param});
  a.blocks.collecting->items = std::move(items);
}

// The words of a body line that may open or close a block: the first two
// tokens, or the two after a label and its colon, as long as they are
// names. They are cut as the statement reader cuts its tokens, without
// reading the rest of the line: blanks between them, a `;` ending the
// statement, a name running over the name characters (AF' with its
// apostrophe), a colon or double colon after the label; any other token
// ends the words. A line starting with `*` is a comment.
struct BlockWords {
  std::string_view word[2];
  size_t at[2] = {0, 0};  // where each starts in the line
  size_t count = 0;
  bool labelled = false;             // they follow `name:` or `name::`
  bool first_in_column_one = false;  // the line's first word starts it
};

BlockWords block_words(std::string_view text) {
  BlockWords w;
  size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\f' || text[i] == '\v' ||
                               text[i] == '\r' || text[i] == '\n'))
      ++i;
  };
  const auto name = [&](std::string_view& word, size_t& at) {
    skip_blanks();
    if (i >= text.size() || !is_name_start(text[i])) return false;
    at = i;
    while (i < text.size() && is_name_char(text[i])) ++i;
    if (i - at == 2 && i < text.size() && ends_af_prime(text, i)) ++i;
    word = text.substr(at, i - at);
    return true;
  };
  if (!text.empty() && text[0] == '*') return w;
  std::string_view first;
  size_t first_at = 0;
  if (!name(first, first_at)) return w;
  w.first_in_column_one = first_at == 0;
  skip_blanks();
  if (i < text.size() && text[i] == ':') {
    i += i + 1 < text.size() && text[i + 1] == ':' ? 2 : 1;
    w.labelled = true;
    if (!name(w.word[0], w.at[0])) return w;
  } else {
    w.word[0] = first;
    w.at[0] = first_at;
  }
  w.count = name(w.word[1], w.at[1]) ? 2 : 1;
  return w;
}

}  // namespace

std::shared_ptr<Body> Blocks::repeat_body() {
  for (const std::shared_ptr<Body>& b : repeat_bodies_) {
    if (b.use_count() == 1) {
      b->clear();
      return b;
    }
  }
  auto body = std::make_shared<Body>();
  if (repeat_bodies_.size() < kKeptBodies) repeat_bodies_.push_back(body);
  return body;
}

void collect_line(Assembly& a, const SourceLine& line) {
  Collecting& c = *a.blocks.collecting;
  const std::string_view text = strip_macro_comment(line.text);
  const BlockWords words = block_words(text);
  for (size_t k = 0; k < words.count; ++k) {
    const Directive d = a.directive(words.word[k]);
    if (d == Directive::Macro || d == Directive::Rept || d == Directive::Irp || d == Directive::Irpc) {
      ++c.depth;
      break;
    }
    // ENDM, after a label or none: the label is the body's last line, so
    // that each expansion defines it where the expansion ends.
    if (d == Directive::Endm && (k == 0 || (!words.labelled && words.first_in_column_one))) {
      if (--c.depth == 0) {
        if (k > 0 || words.labelled) c.body->push_back(BodyLine{std::string(text.substr(0, words.at[k])), line.at});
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
