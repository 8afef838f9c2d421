// Expression parsing (precedence climbing) and value arithmetic.
#include "asm/expr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace zlas {

namespace {

struct BinaryOp {
  Op op = Op::Add;
  int level = 0;  // binary precedence, higher binds tighter; 0: no binary operator
};

// Lowest to highest: OR XOR, AND, (NOT), comparisons, + -, * / MOD SHL SHR,
// then the unary operators. A name's operator word is told by the lexer, so
// a name's operator and a one-character operator are each one table load.
constexpr std::array<BinaryOp, 256> word_operators() {
  std::array<BinaryOp, 256> t{};
  t[static_cast<size_t>(Word::Or)] = {Op::Or, 1};
  t[static_cast<size_t>(Word::Xor)] = {Op::Xor, 1};
  t[static_cast<size_t>(Word::And)] = {Op::And, 2};
  t[static_cast<size_t>(Word::Eq)] = {Op::Eq, 4};
  t[static_cast<size_t>(Word::Ne)] = {Op::Ne, 4};
  t[static_cast<size_t>(Word::Lt)] = {Op::Lt, 4};
  t[static_cast<size_t>(Word::Le)] = {Op::Le, 4};
  t[static_cast<size_t>(Word::Gt)] = {Op::Gt, 4};
  t[static_cast<size_t>(Word::Ge)] = {Op::Ge, 4};
  t[static_cast<size_t>(Word::Mod)] = {Op::Mod, 6};
  t[static_cast<size_t>(Word::Shl)] = {Op::Shl, 6};
  t[static_cast<size_t>(Word::Shr)] = {Op::Shr, 6};
  return t;
}

constexpr std::array<BinaryOp, 256> punct_operators() {
  std::array<BinaryOp, 256> t{};
  t['|'] = {Op::Or, 1};
  t['^'] = {Op::Xor, 1};
  t['&'] = {Op::And, 2};
  t['='] = {Op::Eq, 4};
  t['<'] = {Op::Lt, 4};
  t['>'] = {Op::Gt, 4};
  t['+'] = {Op::Add, 5};
  t['-'] = {Op::Sub, 5};
  t['*'] = {Op::Mul, 6};
  t['/'] = {Op::Div, 6};
  t['%'] = {Op::Mod, 6};
  return t;
}

constexpr std::array<BinaryOp, 256> kWordOperators = word_operators();
constexpr std::array<BinaryOp, 256> kPunctOperators = punct_operators();

// The two-character punctuation that is an operator: == <> <= << >= >>.
[[gnu::noinline]] BinaryOp two_character_operator(std::string_view p) {
  switch (p[0]) {
    case '=': return {Op::Eq, 4};
    case '<': return p[1] == '>' ? BinaryOp{Op::Ne, 4} : p[1] == '=' ? BinaryOp{Op::Le, 4} : BinaryOp{Op::Shl, 6};
    case '>': return p[1] == '=' ? BinaryOp{Op::Ge, 4} : BinaryOp{Op::Shr, 6};
    default: return {};  // :: ##
  }
}

inline BinaryOp binary_op(const Token& t) {
  if (t.kind == TokenKind::Name) return kWordOperators[static_cast<size_t>(t.word)];
  if (t.kind != TokenKind::Punct) return {};
  if (t.text.size() == 1) return kPunctOperators[static_cast<unsigned char>(t.text[0])];
  return two_character_operator(t.text);
}

constexpr int kNotLevel = 3;
constexpr int kMaxDepth = 200;

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, size_t& pos, Expr& out, ExprError& error)
      : t_(tokens), pos_(pos), out_(out), error_(error) {}

  bool parse() {
    out_.nodes.clear();
    out_.column = t_[pos_].column;
    out_.marks_external = false;
    out_.root = binary(1, 0);
    return out_.root >= 0;
  }

 private:
  // Kept out of line, as the paths that end in an error are rare.
  [[gnu::noinline, gnu::cold]] int fail(const std::string& message) {
    if (error_.message.empty()) error_ = ExprError{t_[pos_].column, message};
    return -1;
  }

  int add(ExprNode n) {
    out_.nodes.push_back(std::move(n));
    return made_++;
  }

  // The operators of `level` and above, by precedence climbing: the
  // operand, then each operator at or above the level with the operators
  // above its own on its right. The operand of the levels up to NOT's is
  // a NOT or an expression of the levels above it, one level deeper: those
  // levels are climbed here in the same loop, as their operators come
  // before any of the lower levels' (a NOT takes them all).
  int binary(int level, int depth) {
    if (depth > kMaxDepth) return fail("expression nested too deeply");
    int operand_depth = depth;  // the depth of the levels above NOT's
    int left;
    if (level <= kNotLevel && t_[pos_].kind == TokenKind::Name && t_[pos_].word == Word::Not) {
      left = logical_not(depth);
    } else {
      if (level <= kNotLevel && ++operand_depth > kMaxDepth) return fail("expression nested too deeply");
      left = operand(operand_depth);
    }
    if (left < 0) return -1;
    return climb(level, depth, operand_depth, left);
  }

  // The operators of `level` and above that follow the operand `left`.
  int climb(int level, int depth, int operand_depth, int left) {
    for (;;) {
      const BinaryOp w = binary_op_here();
      if (w.level < level) return left;  // no operator (level 0), or one that binds less
      const int column = t_[pos_].column;
      ++pos_;
      const int right = right_operand(w.level + 1, (w.level > kNotLevel ? operand_depth : depth) + 1);
      if (right < 0) return -1;
      left = add(ExprNode{ExprNode::Binary, w.op, left, right, 0, {}, false, column});
    }
  }

  // binary(level, depth) for the right of an operator. Most such operands
  // are a number or a plain name with no operator of `level` or above after
  // it: that one is read here, without climbing a level of its own.
  int right_operand(int level, int depth) {
    const Token& t = t_[pos_];
    const bool plain = t.kind == TokenKind::Number || (t.kind == TokenKind::Name && t.word == Word::None);
    const int operand_depth = level <= kNotLevel ? depth + 1 : depth;
    if (!plain || operand_depth > kMaxDepth) return binary(level, depth);
    const int left = operand(operand_depth);
    if (left < 0 || binary_op_here().level < level) return left;
    return climb(level, depth, operand_depth, left);
  }

  // An operand of the levels above NOT's, at a depth already checked: a
  // number or a plain name is the value itself, anything else may start
  // with a unary operator.
  int operand(int depth) {
    const Token& t = t_[pos_];
    if (t.kind == TokenKind::Number) return number(t);
    if (t.kind == TokenKind::Name && t.word == Word::None) return name(t);
    return unary(depth);
  }

  int logical_not(int depth) {
    if (depth > kMaxDepth) return fail("expression nested too deeply");
    if (t_[pos_].kind == TokenKind::Name && t_[pos_].word == Word::Not) {
      const int column = t_[pos_].column;
      ++pos_;
      const int a = logical_not(depth + 1);
      if (a < 0) return -1;
      return add(ExprNode{ExprNode::Unary, Op::Not, a, -1, 0, {}, false, column});
    }
    return binary(kNotLevel + 1, depth + 1);
  }

  int unary(int depth) {
    if (depth > kMaxDepth) return fail("expression nested too deeply");
    const Token& t = t_[pos_];
    Op op;
    bool is_unary = true;
    if (t.is("-"))
      op = Op::Neg;
    else if (t.is("+"))
      op = Op::Plus;
    else if (t.is("~"))
      op = Op::Not;
    else if (t.kind == TokenKind::Name && t.word == Word::High)
      op = Op::High;
    else if (t.kind == TokenKind::Name && t.word == Word::Low)
      op = Op::Low;
    else if (t.kind == TokenKind::Name && t.word == Word::Nul)
      return null_test();
    else if (t.kind == TokenKind::Name && t.word == Word::Type && starts_value(t_[pos_ + 1]))
      op = Op::Type;
    else
      is_unary = false;
    // An operator word with no value behind it names a symbol.
    if (!is_unary || (t.kind == TokenKind::Name && ends_value(t_[pos_ + 1]))) return primary(depth);
    ++pos_;
    const int a = unary(depth + 1);
    if (a < 0) return -1;
    return add(ExprNode{ExprNode::Unary, op, a, -1, 0, {}, false, t.column});
  }

  // NUL: true when nothing follows it in the statement; it takes the rest.
  int null_test() {
    const int column = t_[pos_].column;
    ++pos_;
    const bool empty = t_[pos_].kind == TokenKind::End;
    while (t_[pos_].kind != TokenKind::End) ++pos_;
    const uint16_t truth = empty ? 0xFFFF : 0;
    return add(ExprNode{ExprNode::Number, Op::Add, -1, -1, truth, {}, false, column});
  }

  static bool ends_value(const Token& t) { return t.kind == TokenKind::End || t.is(",") || t.is(")"); }

  // TYPE is an operator only before a value, so that a routine may still be
  // called TYPE.
  static bool starts_value(const Token& t) {
    if (t.kind == TokenKind::Number || t.kind == TokenKind::String || t.is("(")) return true;
    return t.kind == TokenKind::Name && binary_op(t).level == 0;
  }

  int primary(int depth) {
    const Token& t = t_[pos_];
    switch (t.kind) {
      case TokenKind::Number: return number(t);
      case TokenKind::String: return string_number(t);
      // An operator word where a value belongs names a symbol (LOW: NOP,
      // JR NZ,LE): the label position takes any name.
      case TokenKind::Name: return name(t);
      case TokenKind::Punct:
        if (t.is("(")) {
          ++pos_;
          const int inner = binary(1, depth + 1);
          if (inner < 0) return -1;
          if (!t_[pos_].is(")")) return fail("')' expected");
          ++pos_;
          return inner;
        }
        return not_a_value(t);
      case TokenKind::End: break;
    }
    return not_a_value(t);
  }

  // The number token `t`, at pos_.
  int number(const Token& t) {
    ++pos_;
    return add(ExprNode{ExprNode::Number, Op::Add, -1, -1, static_cast<uint16_t>(t.value), {}, false, t.column});
  }

  // The name token `t`, at pos_: `$`, or a symbol, marked external when
  // ## follows it at once.
  int name(const Token& t) {
    if (t.text == "$") {
      ++pos_;
      return add(ExprNode{ExprNode::Location, Op::Add, -1, -1, 0, {}, false, t.column});
    }
    ++pos_;
    bool external = false;
    if (t_[pos_].is("##") && !t_[pos_].space_before) {
      external = true;
      out_.marks_external = true;
      ++pos_;
    }
    return add(ExprNode{ExprNode::Symbol, Op::Add, -1, -1, 0, t.text, external, t.column, t.hash});
  }

  // A string of one or two characters is the number of their codes.
  [[gnu::noinline]] int string_number(const Token& t) {
    const size_t length = string_length(t);
    if (length == 0 || length > 2) return fail("a string of " + std::to_string(length) + " characters is no number");
    const std::string chars = string_chars(t);
    uint16_t v = static_cast<uint8_t>(chars[0]);
    if (length == 2) v = static_cast<uint16_t>((v << 8) | static_cast<uint8_t>(chars[1]));
    ++pos_;
    return add(ExprNode{ExprNode::Number, Op::Add, -1, -1, v, {}, false, t.column});
  }

  [[gnu::noinline, gnu::cold]] int not_a_value(const Token& t) {
    if (t.kind == TokenKind::End) return fail("value expected");
    return fail("'" + std::string(t.text) + "' where a value belongs");
  }

  // The binary operator at pos_: every precedence level asks for it as an
  // operand ends, so it is told once per token.
  BinaryOp binary_op_here() {
    if (told_pos_ != pos_) {
      told_pos_ = pos_;
      told_op_ = binary_op(t_[pos_]);
    }
    return told_op_;
  }

  const std::vector<Token>& t_;
  size_t& pos_;
  int made_ = 0;  // the nodes made so far
  size_t told_pos_ = SIZE_MAX;
  BinaryOp told_op_;
  Expr& out_;
  ExprError& error_;
};

inline uint16_t fold(Op op, uint16_t a, uint16_t b, std::string& error) {
  const auto truth = [](bool v) -> uint16_t { return v ? 0xFFFF : 0; };
  switch (op) {
    case Op::Add: return static_cast<uint16_t>(a + b);
    case Op::Sub: return static_cast<uint16_t>(a - b);
    case Op::Mul: return static_cast<uint16_t>(static_cast<uint32_t>(a) * b);
    case Op::Div:
    case Op::Mod:
      if (b == 0) {
        error = "division by zero";
        return 0;
      }
      return op == Op::Div ? static_cast<uint16_t>(a / b) : static_cast<uint16_t>(a % b);
    case Op::And: return a & b;
    case Op::Or: return a | b;
    case Op::Xor: return a ^ b;
    case Op::Shr: return b >= 16 ? 0 : static_cast<uint16_t>(a >> b);
    case Op::Shl: return b >= 16 ? 0 : static_cast<uint16_t>(a << b);
    case Op::Not: return static_cast<uint16_t>(~a);
    case Op::Neg: return static_cast<uint16_t>(-a);
    case Op::High: return static_cast<uint16_t>(a >> 8);
    case Op::Low: return a & 0xFF;
    case Op::Eq: return truth(a == b);
    case Op::Ne: return truth(a != b);
    case Op::Lt: return truth(a < b);
    case Op::Le: return truth(a <= b);
    case Op::Gt: return truth(a > b);
    case Op::Ge: return truth(a >= b);
    case Op::Plus:
    case Op::Type: return a;
  }
  return 0;
}

bool is_unary(Op op) { return op == Op::Not || op == Op::Neg || op == Op::High || op == Op::Low || op == Op::Plus; }
bool is_comparison(Op op) { return op >= Op::Eq && op <= Op::Ge; }

}  // namespace

bool parse_expression(const std::vector<Token>& tokens, size_t& pos, Expr& out, ExprError& error) {
  return Parser(tokens, pos, out, error).parse();
}

uint32_t link_nodes(const Value& v) { return v.base == Base::Linker ? v.tree->nodes : 1; }

namespace {

// A value with no tree, as nearly every value is: it is copied and dropped
// as plain bytes. Its base may still say Linker, where the tree it stands
// for is not at hand.
struct Flat {
  Base base;
  uint16_t offset;
  uint16_t symbol;
  bool known;
};

Flat flat_of(const Value& v) { return Flat{v.base, v.offset, v.symbol, v.known}; }
Value value_of(const Flat& f) { return Value{f.base, f.offset, f.symbol, f.known, nullptr}; }

bool is_linker(const Flat& f) { return f.base == Base::Linker; }
bool is_absolute(const Flat& f) { return f.base == Base::Absolute; }
bool segment_relative(const Flat& f) { return f.base == Base::Code || f.base == Base::Data || f.base == Base::Udata; }

bool same_base(const Flat& a, const Flat& b) {
  return a.base == b.base && (segment_relative(a) || (a.base == Base::Symbol && a.symbol == b.symbol));
}

Flat moved(Flat v, uint16_t offset) {
  v.offset = offset;
  return v;
}

// The arithmetic whose result needs no tree: false when the result is a
// tree for the linker, is the operand `a` as it is (unary + of a tree), or
// is no value at all (a comparison of values only the linker knows). For a
// unary operator `b` is `a`.
bool apply_flat(Op op, const Flat& a, const Flat& b, Flat& out, std::string& error) {
  if (!a.known || (!is_unary(op) && !b.known)) {
    out = Flat{Base::Absolute, 0, 0, false};
    return true;
  }
  if (op == Op::Plus) {
    out = a;
    return !is_linker(a);
  }
  if (is_absolute(a) && (is_unary(op) || is_absolute(b))) {
    out = Flat{Base::Absolute, fold(op, a.offset, b.offset, error), 0, true};
    return true;
  }
  if (op == Op::Add && is_absolute(b) && !is_linker(a)) {
    out = moved(a, static_cast<uint16_t>(a.offset + b.offset));
    return true;
  }
  if (op == Op::Add && is_absolute(a) && !is_linker(b)) {
    out = moved(b, static_cast<uint16_t>(a.offset + b.offset));
    return true;
  }
  if (op == Op::Sub && is_absolute(b) && !is_linker(a)) {
    out = moved(a, static_cast<uint16_t>(a.offset - b.offset));
    return true;
  }
  if (same_base(a, b) && (op == Op::Sub || is_comparison(op))) {
    out = Flat{Base::Absolute, fold(op, a.offset, b.offset, error), 0, true};
    return true;
  }
  return false;
}

}  // namespace

Value apply(Op op, const Value& a, const Value& b, std::string& error) {
  Flat flat;
  if (apply_flat(op, flat_of(a), flat_of(b), flat, error)) return value_of(flat);
  if (op == Op::Plus) return a;
  if (is_comparison(op)) {
    error = "a comparison needs values known when assembling";
    return Value::absolute(0);
  }
  // The tree is written out in full, each shared part as often as it is
  // used, so its size as written is what is bounded.
  const uint32_t nodes = 1 + link_nodes(a) + (is_unary(op) ? 0 : link_nodes(b));
  if (nodes > kMaxLinkNodes) {
    error =
        "expression too large for the linker (more than " + std::to_string(kMaxLinkNodes) + " operators and operands)";
    return Value::absolute(0);
  }
  Value out;
  out.base = Base::Linker;
  out.tree = std::make_shared<const LinkTree>(LinkTree{op, a, is_unary(op) ? Value{} : b, nodes});
  return out;
}

namespace {

// TYPE's byte: the mode in the low two bits (0 absolute, 1 code, 2 data,
// 3 common), 20h when the value is defined in this module, 80h when it
// refers to an external.
Value type_of(const Value& v, EvalEnv& env) {
  if (!v.known) return Value::unknown();
  switch (v.base) {
    case Base::Absolute: return Value::absolute(0x20);
    case Base::Code: return Value::absolute(0x21);
    case Base::Data:
    case Base::Udata: return Value::absolute(0x22);
    case Base::Symbol: return Value::absolute(env.external_record(v.symbol) ? 0x80 : 0x23);
    case Base::Linker: return Value::absolute(0x80);
  }
  return Value::absolute(0);
}

}  // namespace

namespace {

// The values of an expression's nodes, each made as the walk reaches it:
// those of a short expression (most are) on the stack, and none made
// before it is needed.
class NodeValues {
 public:
  explicit NodeValues(size_t count) : on_stack_(count <= kShort) {
    if (!on_stack_) long_.reserve(count);
  }
  NodeValues(const NodeValues&) = delete;
  NodeValues& operator=(const NodeValues&) = delete;
  ~NodeValues() {
    if (on_stack_)
      for (size_t i = 0; i < made_; ++i) std::destroy_at(std::launder(reinterpret_cast<Value*>(slot(i))));
  }

  // The next node's value (nodes are made in order).
  void push(Value v) {
    if (on_stack_)
      new (slot(made_)) Value(std::move(v));
    else
      long_.push_back(std::move(v));
    ++made_;
  }
  const Value& operator[](size_t i) const {
    return on_stack_ ? *std::launder(reinterpret_cast<const Value*>(short_ + i * sizeof(Value))) : long_[i];
  }

 private:
  unsigned char* slot(size_t i) { return short_ + i * sizeof(Value); }

  static constexpr size_t kShort = 8;
  const bool on_stack_;
  alignas(Value) unsigned char short_[kShort * sizeof(Value)];
  std::vector<Value> long_;
  size_t made_ = 0;
};

}  // namespace

namespace {

// The walk over full values from node `from` on, the values of the nodes
// before it in `values`.
Value evaluate_from(const Expr& expr, EvalEnv& env, NodeValues& values, size_t from) {
  for (size_t i = from; i < expr.nodes.size(); ++i) {
    const ExprNode& n = expr.nodes[i];
    switch (n.kind) {
      case ExprNode::Number: values.push(Value::absolute(n.number)); break;
      case ExprNode::Symbol: values.push(env.symbol_value(n)); break;
      case ExprNode::Location: values.push(env.location()); break;
      case ExprNode::Unary:
      case ExprNode::Binary: {
        std::string error;
        const Value& a = values[static_cast<size_t>(n.a)];
        const Value& b = n.b >= 0 ? values[static_cast<size_t>(n.b)] : a;
        Value v = n.op == Op::Type ? type_of(a, env) : apply(n.op, a, b, error);
        if (!error.empty()) {
          env.error(n.column, error);  // one message per expression; its value is 0
          return Value::absolute(0);
        }
        values.push(std::move(v));
        break;
      }
    }
  }
  return values[static_cast<size_t>(expr.root)];
}

// The walk goes on over full values from node `at`, whose value is
// `value` when it has one already, the nodes before it given in `flat`.
Value evaluate_on(const Expr& expr, EvalEnv& env, const Flat* flat, size_t at, Value* value) {
  NodeValues values(expr.nodes.size());
  for (size_t i = 0; i < at; ++i) values.push(value_of(flat[i]));
  if (!value) return evaluate_from(expr, env, values, at);
  values.push(std::move(*value));
  return evaluate_from(expr, env, values, at + 1);
}

constexpr size_t kFlatNodes = 32;

}  // namespace

// Nodes are stored children first, so one walk in order evaluates them. The
// walk keeps values with no tree as plain bytes, and goes on over full
// values from the first node whose value holds a tree or is TYPE's.
Value evaluate(const Expr& expr, EvalEnv& env) {
  const size_t count = expr.nodes.size();
  if (count > kFlatNodes) return evaluate_on(expr, env, nullptr, 0, nullptr);
  Flat flat[kFlatNodes];
  std::string error;
  for (size_t i = 0; i < count; ++i) {
    const ExprNode& n = expr.nodes[i];
    switch (n.kind) {
      case ExprNode::Number: flat[i] = Flat{Base::Absolute, n.number, 0, true}; break;
      case ExprNode::Symbol:
      case ExprNode::Location: {
        Value v = n.kind == ExprNode::Symbol ? env.symbol_value(n) : env.location();
        if (v.tree) return evaluate_on(expr, env, flat, i, &v);
        flat[i] = flat_of(v);
        break;
      }
      case ExprNode::Unary:
      case ExprNode::Binary: {
        if (n.op == Op::Type) return evaluate_on(expr, env, flat, i, nullptr);
        const Flat& a = flat[static_cast<size_t>(n.a)];
        const Flat& b = n.b >= 0 ? flat[static_cast<size_t>(n.b)] : a;
        if (!apply_flat(n.op, a, b, flat[i], error)) return evaluate_on(expr, env, flat, i, nullptr);
        if (!error.empty()) {
          env.error(n.column, error);  // one message per expression; its value is 0
          return Value::absolute(0);
        }
        break;
      }
    }
  }
  return value_of(flat[static_cast<size_t>(expr.root)]);
}

}  // namespace zlas
