// Instructions through the dialect's table.
#include "asm/instructions.h"

#include <span>
#include <vector>

#include "asm/assembly.h"
#include "asm/emission.h"
#include "asm/isa.h"

namespace zlas {

namespace {

// What an instruction table writes into: the pass's emission, each operand
// standing for its expression in the statement.
class InstructionEmitter final : public Emitter {
 public:
  explicit InstructionEmitter(Assembly& a) : a_(a) {}
  void byte(uint8_t b) override { a_.emit->literal(b); }
  void imm8(const Operand& op) override { a_.emit->field(Field::Byte, expr(op)); }
  void imm16(const Operand& op) override { a_.emit->field(Field::Word, expr(op)); }
  void disp8(const Operand& op) override {
    // A bare index register has expr -1, which expr() would turn into a huge index, so the zero
    // displacement is written directly.
    if (!op.has_expr) return a_.emit->literal(0);
    a_.emit->field(Field::Displacement, expr(op));
  }
  void rel8(const Operand& op) override { a_.emit->field(Field::Relative, expr(op)); }
  int32_t constant(const Operand& op) override;
  int32_t register_number(const Operand& op) override;
  void error(const std::string& message) override { a_.statement_error(message); }

 private:
  const Expr& expr(const Operand& op) const { return a_.stmt.exprs[static_cast<size_t>(op.expr)]; }
  Assembly& a_;
};

// The result is the unsigned 16-bit offset: an operand written as -1 comes back as 65535, so it
// cannot be mistaken for the -1 that register_number returns.
int32_t InstructionEmitter::constant(const Operand& op) {
  if (!op.has_expr) return 0;
  const Value v = a_.eval(op.expr);
  if (!v.known) return 0;
  if (!v.is_absolute()) {
    a_.error_at(expr(op).column, "this operand must be a constant");
    return 0;
  }
  return v.offset;
}

int32_t InstructionEmitter::register_number(const Operand& op) {
  // The test waits for the final pass, since an earlier one may meet a name whose definition
  // follows later.
  if (op.has_expr && a_.final_pass()) {
    const Expr& e = expr(op);
    if (e.nodes.size() == 1 && e.nodes[0].kind == ExprNode::Symbol && !e.nodes[0].external) {
      const Symbol* s = a_.symbols.find(e.nodes[0].name, e.nodes[0].hash);
      uint16_t named = 0;
      // A name that name_value_8080 accepts still counts as a value without a symbol; `named` is
      // discarded because constant() does the evaluating.
      if ((!s || s->kind == SymbolKind::Undefined) && !name_value_8080(upper(e.nodes[0].name), named)) return -1;
    }
  }
  return constant(op);
}

// The operands from token `pos` on, into the first `count` of `ops` (which
// keeps its elements and their storage from one instruction to the next);
// false after an error, reported.
bool parse_operands(Assembly& a, size_t pos, std::vector<Operand>& ops, size_t& count) {
  Statement& s = a.stmt;
  const std::vector<Token>& t = s.tokens;
  count = 0;
  if (t[pos].kind == TokenKind::End) return true;
  for (;;) {
    const size_t end = operand_end(t, pos);
    // This also catches a separator with nothing after it, because the End test above the loop
    // covers only the first operand.
    if (end == pos) {
      a.error_at(t[pos].column, "operand expected");
      return false;
    }
    if (count == ops.size()) ops.emplace_back();
    Operand& op = ops[count];
    // The element may still hold an operand of an earlier instruction; a leftover reg or expr
    // would change the shape the table sees.
    op.paren = false;
    op.reg = {};
    op.has_expr = false;
    op.expr = -1;
    // Token texts are views into s.text, so pointer differences give offsets, and the copied text
    // keeps the spacing between tokens.
    const size_t from = static_cast<size_t>(t[pos].text.data() - s.text.data());
    const size_t to =
        end > pos ? static_cast<size_t>(t[end - 1].text.data() + t[end - 1].text.size() - s.text.data()) : from;
    op.text.assign(s.text.substr(from, to - from));
    // Reading t[i + 1] relies on the End token that closes the list.
    const auto reg = [&](size_t i) {
      return t[i].kind == TokenKind::Name && !t[i + 1].is("##") ? register_spelling(a.dialect, t[i].text)
                                                                : std::string_view{};
    };
    size_t inner = pos, inner_end = end;
    if (t[pos].is("(")) {
      // Finds the parenthesis matching the first one. For (1+2)*3 that is token 4 while the
      // operand's last is token 6, so `paren` stays false; an unclosed one leaves `close` at
      // `end`, with the same result.
      int d = 0;
      size_t close = pos;
      for (; close < end; ++close) {
        if (t[close].is("(")) ++d;
        if (t[close].is(")") && --d == 0) break;
      }
      if (close == end - 1) {
        op.paren = true;
        inner = pos + 1;
        inner_end = end - 1;
      }
    }
    const std::string_view named = inner_end > inner ? reg(inner) : std::string_view{};
    // A register name followed by anything but a sign is left to the expression parser.
    if (!named.empty() && (inner_end == inner + 1 || t[inner + 1].is("+") || t[inner + 1].is("-"))) {
      op.reg = named;
      if (inner_end > inner + 1) {
        // Parsing starts on the sign itself, so (IX-5) yields the displacement -5 through the
        // unary minus.
        size_t p = inner + 1;
        if (!a.parse_expr_at(p, op.expr)) return false;
        if (p != inner_end) {
          a.error_at(t[p].column, "unexpected " + quoted(t[p].text));
          return false;
        }
        op.has_expr = true;
      }
    } else {
      size_t p = inner;
      if (inner_end == inner) {
        a.error_at(t[inner].column, "operand expected");
        return false;
      }
      if (!a.parse_expr_at(p, op.expr)) return false;
      if (p != inner_end) {
        a.error_at(t[p].column, "unexpected " + quoted(t[p].text));
        return false;
      }
      op.has_expr = true;
    }
    ++count;
    if (t[end].kind == TokenKind::End) return true;
    pos = end + 1;
  }
}

// The system assemblers take a register pair as a register's number with
// its low bit dropped: PUSH A is PUSH PSW, LXI E,0 is LXI D,0.
void pairs_by_number(const std::string& mnemonic, std::span<Operand> ops) {
  static constexpr std::string_view kPairFirst[] = {"PUSH", "POP", "LXI", "DAD", "INX", "DCX", "LDAX", "STAX"};
  bool takes_pair = false;
  for (const std::string_view m : kPairFirst) takes_pair = takes_pair || m == mnemonic;
  if (!takes_pair || ops.empty() || ops[0].paren) return;
  std::string_view& r = ops[0].reg;
  const bool stack = mnemonic == "PUSH" || mnemonic == "POP";
  // A is number 7 and M is 6, so both end at 6, which means PSW for PUSH and POP and SP for the
  // other mnemonics.
  if (r == "C")
    r = "B";
  else if (r == "E")
    r = "D";
  else if (r == "L")
    r = "H";
  else if (r == "A" || r == "M")
    r = stack ? "PSW" : "SP";
}

}  // namespace

// The mnemonic is looked up before the operands are parsed, so an unknown one gives a single error
// and emits nothing.
void instruction(Assembly& a, const std::string& mnemonic, size_t pos) {
  // The operation's token holds the mnemonic as written, and its hash.
  const int found = find_instruction(a.dialect, mnemonic, a.stmt.tokens[a.stmt.operation_token].hash);
  if (found < 0) {
    const Dialect other = a.dialect == Dialect::I8080 ? Dialect::Z80 : Dialect::I8080;
    if (is_mnemonic(other, mnemonic)) {
      a.statement_error(a.dialect == Dialect::I8080
                            ? quoted(mnemonic) + " is a Z80 instruction; this source is in 8080 mode (.Z80 switches)"
                            : quoted(mnemonic) + " is an 8080 mnemonic; this source is in Z80 mode (.8080 switches)");
    } else {
      a.statement_error("unknown instruction " + quoted(mnemonic));
    }
    return;
  }
  std::vector<Operand>& shapes = a.stmt.operand_shapes;
  size_t count = 0;
  if (!parse_operands(a, pos, shapes, count)) return;  // reported
  // The vector can hold more elements than this instruction uses, and parsing may reallocate it,
  // so the span is taken afterwards and cut to `count`.
  const std::span<Operand> ops(shapes.data(), count);
  if (a.family == SourceFamily::System && a.dialect == Dialect::I8080) pairs_by_number(mnemonic, ops);
  InstructionEmitter emitter(a);
  encode(a.dialect, found, ops, emitter);
}

}  // namespace zlas
