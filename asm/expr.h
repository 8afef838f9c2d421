// Expressions and their values.
//
// A value is absolute, an offset into one of this module's segments, a
// symbol record (an external or a common block) plus an offset, or an
// expression over such values that only the linker can finish. Arithmetic
// works out whatever it can here (a label plus a number stays
// segment-relative, the difference of two labels of one segment is
// absolute) and builds a tree for the linker otherwise. All arithmetic is
// 16-bit and wraps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "asm/lexer.h"

namespace zlas {

enum class Op : uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  And,
  Or,
  Xor,
  Shr,
  Shl,  // binary, the linker can do them
  Not,
  Neg,
  High,
  Low,  // unary, the linker can do them
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,    // comparisons: true is all ones
  Plus,  // unary +
  Type,  // TYPE: what kind of value it is, known here
};

enum class Base : uint8_t {
  Absolute,
  Code,    // offset into this module's code
  Data,    // offset into this module's initialised data
  Udata,   // offset into this module's uninitialised data
  Symbol,  // symbol record `symbol` (external or common block) + offset
  Linker,  // `tree`: evaluated by the linker
};

struct LinkTree;

struct Value {
  Base base = Base::Absolute;
  uint16_t offset = 0;  // the number itself, or the offset from the base
  uint16_t symbol = 0;  // Base::Symbol: index of the symbol record
  bool known = true;    // false: refers to a name not yet defined (first pass)
  std::shared_ptr<const LinkTree> tree;

  static Value absolute(uint16_t v) { return Value{Base::Absolute, v, 0, true, nullptr}; }
  static Value unknown() { return Value{Base::Absolute, 0, 0, false, nullptr}; }
  bool is_absolute() const { return base == Base::Absolute; }
  bool segment_relative() const { return base == Base::Code || base == Base::Data || base == Base::Udata; }
};

// A node the linker evaluates: `op` of `a` (and `b` for binary operators).
// `nodes` counts the operators and operands of the whole tree as it is
// written into the object, shared parts as often as they are used.
struct LinkTree {
  Op op;
  Value a, b;
  uint32_t nodes = 1;
};

// The most operators and operands one value for the linker may have. It
// bounds the object's size per field, and the depth of every walk over a
// tree (writing it, freeing it) well inside any stack.
constexpr uint32_t kMaxLinkNodes = 1000;

// Operators and operands of `v` as the linker gets it.
uint32_t link_nodes(const Value& v);

struct ExprNode {
  enum Kind : uint8_t { Number, Symbol, Location, Unary, Binary } kind;
  Op op = Op::Add;
  int a = -1, b = -1;
  uint16_t number = 0;
  std::string_view name;  // Symbol: as written
  bool external = false;  // Symbol written name##
  int column = 0;
  uint32_t hash = 0;  // Symbol: the name's hash (chars::name_hash)
};

struct Expr {
  std::vector<ExprNode> nodes;
  int root = -1;
  int column = 0;
  bool marks_external = false;  // a name is written name##
};

struct ExprError {
  int column = 0;
  std::string message;
};

// Parses an expression from tokens[pos]; pos ends on the first token after
// it. Returns false with `error` set when the tokens are no expression.
bool parse_expression(const std::vector<Token>& tokens, size_t& pos, Expr& out, ExprError& error);

// What evaluation asks of the assembler.
class EvalEnv {
 public:
  virtual ~EvalEnv() = default;
  virtual Value symbol_value(const ExprNode& node) = 0;
  virtual Value location() = 0;
  virtual void error(int column, const std::string& message) = 0;
  // Whether symbol record `record` is an external (else a common block).
  virtual bool external_record(uint16_t record) {
    (void)record;
    return true;
  }
};

// The value of `expr`; the first error it meets ends it, with the value 0.
Value evaluate(const Expr& expr, EvalEnv& env);

// The arithmetic of values; `error` is set when the operation cannot be
// done at all (a comparison of values only the linker knows).
Value apply(Op op, const Value& a, const Value& b, std::string& error);

}  // namespace zlas
