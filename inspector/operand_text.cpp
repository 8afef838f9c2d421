#include "inspector/operand_text.h"

#include <cstdio>

namespace zldump {

namespace {

using objfmt::OperandKind;
using objfmt::OperandNode;

struct OperatorText {
  const char* text;
  int precedence;  // binary: C's order; unary ones bind tightest
};

// Indexed by operator number; 0 and 15 never reach here.
const OperatorText kOperators[] = {
    {"?", 0}, {"+", 4},  {"-", 4},  {"*", 5}, {"/", 5}, {"%", 5},    {"&", 2},   {"|", 0},
    {"^", 1}, {">>", 3}, {"<<", 3}, {"~", 8}, {"-", 8}, {"high", 9}, {"low", 9}, {"?", 0},
};
constexpr int kAtom = 10;

int precedence_of(const OperandNode& n) {
  return n.kind == OperandKind::kExpression ? kOperators[n.number & 15].precedence : kAtom;
}

// Whether a binary operand of a binary operator is put in parentheses: when C
// would need them, and also around arithmetic under a shift or a bitwise
// operator, where few readers remember the order.
bool needs_parens(const OperandNode& child, int parent, bool right) {
  if (child.kind != OperandKind::kExpression || objfmt::is_unary(static_cast<uint8_t>(child.number))) return false;
  const int c = precedence_of(child);
  return c < parent || (right && c == parent) || (c > parent && parent <= 3);
}

std::string signed_text(uint16_t v) {
  const int s = static_cast<int16_t>(v);
  return s < 0 ? "-" + number_text(static_cast<uint32_t>(-s)) : number_text(v);
}

std::string plus_offset(const std::string& base, uint16_t off) {
  return off == 0 ? base : base + "+" + number_text(off);
}

std::string symbol_text(uint16_t n, const std::vector<objfmt::SymbolRecord>& symbols) {
  if (n < symbols.size()) {
    const std::string name = objfmt::printable_name(symbols[n].name);
    if (!name.empty()) return name;
  }
  return "sym[" + std::to_string(n) + "]";
}

std::string atom_text(const OperandNode& n, const std::vector<objfmt::SymbolRecord>& symbols) {
  switch (n.kind) {
    case OperandKind::kConstant:
      // The negative short forms read as negative numbers.
      return (n.code & 0xF0) == 0x40 || (n.code & 0xF0) == 0x50 ? signed_text(n.number) : number_text(n.number);
    case OperandKind::kValueSlot: return "val[" + std::to_string(n.number) + "]";
    case OperandKind::kSymbolSlot: return symbol_text(n.number, symbols);
    case OperandKind::kSymbolPlus: return plus_offset(symbol_text(n.number, symbols), n.addend);
    case OperandKind::kCodeOffset: return plus_offset("code", n.number);
    case OperandKind::kDataOffset: return plus_offset("data", n.number);
    case OperandKind::kUdataOffset: return plus_offset("udata", n.number);
    case OperandKind::kExpression: break;
  }
  return "?";
}

}  // namespace

std::string number_text(uint32_t n) {
  if (n < 10) return std::to_string(n);
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", n);
  return text;
}

std::string operand_text(const objfmt::Operand& operand, const std::vector<objfmt::SymbolRecord>& symbols,
                         std::vector<uint16_t>& slots_used) {
  // Where each node's subtree ends; children lie behind their parent, so one
  // pass from the back finds them all.
  const size_t n = operand.size();
  std::vector<size_t> end(n, 0);
  for (size_t i = n; i-- > 0;) {
    const OperandNode& node = operand[i];
    if (node.kind != OperandKind::kExpression) {
      end[i] = i + 1;
    } else {
      const size_t first_end = i + 1 < n ? end[i + 1] : n;
      end[i] = objfmt::is_unary(static_cast<uint8_t>(node.number)) || first_end >= n ? first_end : end[first_end];
    }
  }

  // In-order text with an explicit stack: a task is a node to write, or a
  // piece of text.
  struct Task {
    size_t node;
    const char* text;  // non-null: write this
    bool parens;
  };
  std::string out;
  std::vector<Task> tasks{{0, nullptr, false}};
  while (!tasks.empty()) {
    const Task t = tasks.back();
    tasks.pop_back();
    if (t.text) {
      out += t.text;
      continue;
    }
    if (t.node >= n) continue;
    const OperandNode& node = operand[t.node];
    if (node.kind == OperandKind::kSymbolSlot || node.kind == OperandKind::kSymbolPlus)
      slots_used.push_back(node.number);
    if (node.kind != OperandKind::kExpression) {
      out += atom_text(node, symbols);
      continue;
    }
    const uint8_t op = static_cast<uint8_t>(node.number);
    const OperatorText& ot = kOperators[op & 15];
    const size_t first = t.node + 1;
    if (t.parens) tasks.push_back({0, ")", false});
    if (objfmt::is_unary(op)) {
      const bool call = ot.precedence == 9;  // high(x), low(x)
      if (call) tasks.push_back({0, ")", false});
      tasks.push_back({first, nullptr, !call && first < n && precedence_of(operand[first]) < 8});
      tasks.push_back({0, call ? "(" : "", false});
      out += t.parens ? "(" : "";
      out += ot.text;
      continue;
    }
    const size_t second = first < n ? end[first] : n;
    tasks.push_back({second, nullptr, second < n && needs_parens(operand[second], ot.precedence, true)});
    tasks.push_back({0, ot.text, false});
    tasks.push_back({first, nullptr, first < n && needs_parens(operand[first], ot.precedence, false)});
    if (t.parens) tasks.push_back({0, "(", false});
  }
  return out;
}

}  // namespace zldump
