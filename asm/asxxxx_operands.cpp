// Precedence climbing over ASxxxx tokens, and the shapes of operands.
#include "asm/asxxxx_operands.h"

#include <algorithm>

namespace zlas {

namespace {

// One row of the operator table. The parser starts at level 1 and works up to kTopLevel, so that
// constant must equal the highest level listed here.
struct Binary {
  std::string_view punct;
  Op op;
  int level;  // higher binds tighter
};

// clang-format off
constexpr Binary kBinary[] = {
    {"|", Op::Or, 1},   {"^", Op::Xor, 2}, {"&", Op::And, 3},
    {"<<", Op::Shl, 4}, {">>", Op::Shr, 4},
    {"+", Op::Add, 5},  {"-", Op::Sub, 5},
    {"*", Op::Mul, 6},  {"/", Op::Div, 6}, {"%", Op::Mod, 6},
};
// clang-format on
constexpr int kTopLevel = 6;
// Bounds the recursion so that deep nesting gives an error and not a stack overflow. A pair of
// brackets costs 8 steps (seven calls of binary and one of unary), so 24 pairs within each other
// still parse and 25 do not; a unary sign costs one.
constexpr int kMaxDepth = 200;

const Binary* binary_op(const Token& t) {
  if (t.kind != TokenKind::Punct) return nullptr;
  for (const Binary& b : kBinary)
    if (b.punct == t.text) return &b;
  return nullptr;
}

class Parser {
 public:
  // The limit is cut to the index of the last token, which turns the default SIZE_MAX into "up to
  // End". The token list must not be empty, or the subtraction wraps.
  Parser(const std::vector<Token>& t, size_t& pos, Expr& out, ExprError& error, size_t limit)
      : t_(t), pos_(pos), out_(out), error_(error), limit_(std::min(limit, t.size() - 1)) {
    // Stands in for the token at the limit and carries its column, so an expression that breaks
    // off there is reported at that place.
    end_.kind = TokenKind::End;
    end_.column = t_[limit_].column;
  }

  // Operands are added before the operator that uses them, so the root is the last node in the
  // list. A negative root means failure, with the reason in `error_`.
  bool parse() {
    out_.nodes.clear();
    out_.column = at().column;
    out_.root = binary(1, 0);
    return out_.root >= 0;
  }

 private:
  // The token at `pos_`; an End token from the limit on.
  const Token& at() const { return pos_ < limit_ ? t_[pos_] : end_; }

  // Only the first message is kept, and callers pass the -1 upwards. The caller's error must
  // therefore come in with an empty message.
  int fail(const std::string& message) {
    if (error_.message.empty()) error_ = ExprError{at().column, message};
    return -1;
  }
  // Nodes refer to each other by index because the vector may move them as it grows.
  int add(ExprNode n) {
    out_.nodes.push_back(std::move(n));
    return static_cast<int>(out_.nodes.size() - 1);
  }

  // Reads operands of the next tighter level and joins them while operators of its own level
  // follow. The right operand is read at `level + 1`, which makes operators group to the left: in
  // `10-4-3` the right side of the first minus is just 4, giving 6 and then 3.
  int binary(int level, int depth) {
    if (depth > kMaxDepth) return fail("expression nested too deeply");
    int left = level > kTopLevel ? unary(depth + 1) : binary(level + 1, depth + 1);
    if (left < 0) return -1;
    for (;;) {
      const Binary* b = binary_op(at());
      if (!b || b->level != level) return left;
      const int column = at().column;
      ++pos_;
      const int right = binary(level + 1, depth + 1);
      if (right < 0) return -1;
      left = add(ExprNode{ExprNode::Binary, b->op, left, right, 0, {}, false, column});
    }
  }

  // The operand is read by unary itself, not by binary, so a prefix binds tighter than any binary
  // operator: `<_x+1` is the low byte of _x, plus 1, while `<(_x+1)` takes the low byte of the
  // sum.
  int unary(int depth) {
    if (depth > kMaxDepth) return fail("expression nested too deeply");
    const Token& t = at();
    Op op;
    if (t.is("-"))
      op = Op::Neg;
    else if (t.is("+"))
      op = Op::Plus;
    else if (t.is("~"))
      op = Op::Not;
    else if (t.is("<"))
      op = Op::Low;
    else if (t.is(">"))
      op = Op::High;
    else
      return primary(depth);
    ++pos_;
    const int a = unary(depth + 1);
    if (a < 0) return -1;
    return add(ExprNode{ExprNode::Unary, op, a, -1, 0, {}, false, t.column});
  }

  int primary(int depth) {
    const Token& t = at();
    switch (t.kind) {
      case TokenKind::Number:
        ++pos_;
        return add(ExprNode{ExprNode::Number, Op::Add, -1, -1, static_cast<uint16_t>(t.value), {}, false, t.column});
      case TokenKind::Name:
        ++pos_;
        if (t.text == ".") return add(ExprNode{ExprNode::Location, Op::Add, -1, -1, 0, {}, false, t.column});
        return add(ExprNode{ExprNode::Symbol, Op::Add, -1, -1, 0, t.text, false, t.column, t.hash});
      case TokenKind::Punct:
        if (t.is("(")) {
          ++pos_;
          // Brackets start again at the loosest level and leave no node of their own; the inner
          // root is handed on.
          const int inner = binary(1, depth + 1);
          if (inner < 0) return -1;
          if (!at().is(")")) return fail("')' expected");
          ++pos_;
          return inner;
        }
        return fail("unexpected '" + std::string(t.text) + "' in an expression");
      case TokenKind::String: return fail("a string is no value here");
      case TokenKind::End: break;
    }
    return fail("value expected");
  }

  const std::vector<Token>& t_;
  // Refers to the caller's position, which is how the caller learns where the expression stopped.
  size_t& pos_;
  Expr& out_;
  ExprError& error_;
  size_t limit_;
  Token end_;
};

bool is_register(const Token& t) { return t.kind == TokenKind::Name && !register_spelling_z80(t.text).empty(); }
bool is_index(const Token& t) {
  return t.kind == TokenKind::Name && (equals_upper(t.text, "IX") || equals_upper(t.text, "IY"));
}

// The expression of tokens [from, to), which must be all of it.
bool whole_expression(const std::vector<Token>& t, size_t from, size_t to, AsxOperands& out, int& handle,
                      ExprError& error) {
  if (from == to) {
    error = ExprError{t[from].column, "value expected"};
    return false;
  }
  // The parser stops quietly at a token that cannot continue the expression, so the position is
  // compared with `to` to reject leftovers such as the 2 in `1 2`. The expression is stored only
  // once both checks pass.
  size_t pos = from;
  Expr e;
  if (!parse_asxxxx_expression(t, pos, e, error, to)) return false;
  if (pos != to) {
    error = ExprError{t[pos].column, "unexpected '" + std::string(t[pos].text) + "'"};
    return false;
  }
  out.exprs.push_back(std::move(e));
  handle = static_cast<int>(out.exprs.size() - 1);
  return true;
}

// The index of the ')' that closes the '(' at `open`, before `to`; `to` when none.
size_t closing(const std::vector<Token>& t, size_t open, size_t to) {
  // Matching by depth tells `((_x)+1)`, one bracketed operand, from `(_x)+(1)`, whose first
  // bracket closes early and which is thus a plain expression.
  int depth = 0;
  for (size_t i = open; i < to; ++i) {
    if (t[i].is("(")) ++depth;
    if (t[i].is(")") && --depth == 0) return i;
  }
  return to;
}

// The shapes are tried in a fixed order, with the bare expression last because it would also
// accept a register's name as a symbol. The range must hold at least one token, which the caller
// checks.
bool one_operand(const std::vector<Token>& t, size_t from, size_t to, std::string_view line, AsxOperands& out,
                 ExprError& error) {
  AsxOperand a;
  // Columns are 1-based, hence the -1. The text is cut from the line itself, so blanks between the
  // tokens are kept.
  const size_t first = static_cast<size_t>(t[from].column - 1);
  const size_t last = static_cast<size_t>(t[to - 1].column - 1) + t[to - 1].text.size();
  a.op.text = std::string(line.substr(first, last - first));
  if (t[from].is("#")) {
    a.immediate = true;
    a.op.has_expr = true;
    if (!whole_expression(t, from + 1, to, out, a.op.expr, error)) return false;
  } else if (to == from + 1 && is_register(t[from])) {
    a.op.reg = register_spelling_z80(t[from].text);
  } else if (t[from].is("(") && closing(t, from, to) == to - 1) {
    a.op.paren = true;
    const size_t in = from + 1, in_end = to - 1;
    if (in_end == in + 1 && is_register(t[in])) {
      a.op.reg = register_spelling_z80(t[in].text);
    } else if (in_end > in + 1 && is_index(t[in]) && (t[in + 1].is("+") || t[in + 1].is("-"))) {
      error = ExprError{t[in].column,
                        "an index displacement goes before the brackets: d (" + std::string(t[in].text) + ")"};
      return false;
    } else {
      // The `#` inside brackets is dropped: `(#_x)` gives the same operand as `(_x)`, and
      // `immediate` stays false. Empty brackets reach whole_expression with an empty range and
      // fail there.
      const size_t e = t[in].is("#") ? in + 1 : in;
      a.op.has_expr = true;
      if (!whole_expression(t, e, in_end, out, a.op.expr, error)) return false;
    }
  } else if (to >= from + 4 && t[to - 3].is("(") && is_index(t[to - 2]) && t[to - 1].is(")")) {
    // Four tokens are the least for this shape, as in `5 (ix)`; whatever precedes the last three
    // is the displacement, so `-1 (ix)` gives the two tokens of -1.
    a.op.paren = true;
    a.op.reg = register_spelling_z80(t[to - 2].text);
    a.op.has_expr = true;
    if (!whole_expression(t, from, to - 3, out, a.op.expr, error)) return false;
  } else {
    a.op.has_expr = true;
    if (!whole_expression(t, from, to, out, a.op.expr, error)) return false;
  }
  out.operands.push_back(std::move(a));
  return true;
}

}  // namespace

bool parse_asxxxx_expression(const std::vector<Token>& tokens, size_t& pos, Expr& out, ExprError& error, size_t limit) {
  return Parser(tokens, pos, out, error, limit).parse();
}

bool parse_asxxxx_operands(const std::vector<Token>& t, size_t pos, std::string_view line, AsxOperands& out,
                           ExprError& error) {
  // Both lists are emptied together because operands hold indexes into `exprs`. After a failure
  // they may still hold the operands read before the fault.
  out.operands.clear();
  out.exprs.clear();
  if (t[pos].kind == TokenKind::End) return true;
  for (;;) {
    const size_t end = operand_end(t, pos);
    // Catches an operand left out between commas, as in `a,,b`, before one_operand reads the token
    // ahead of its end.
    if (end == pos) {
      error = ExprError{t[pos].column, "operand expected"};
      return false;
    }
    if (!one_operand(t, pos, end, line, out, error)) return false;
    if (t[end].kind == TokenKind::End) return true;
    pos = end + 1;
  }
}

}  // namespace zlas
