// Expressions and instruction operands of the ASxxxx syntax.
//
// Expressions are C-like: unary + - ~ and < (low byte) > (high byte); then
// * / %, + -, << >>, &, ^, | from the tightest; brackets group. They become
// the assembler's own expression nodes, evaluated as every expression is.
//
// Operands, as SDCC writes them:
//   a  hl  af'          a register, pair or condition (any case)
//   #expr               an immediate value: #5 #_x #(_x+1) #<(_x) #>_x
//   (hl)  (ix)  (c)     a register in brackets
//   (expr)  (#expr)     memory or a port: (_x+0) (#(_buf + 1) + 0)
//   d (ix)  d (iy)      an index with its displacement before the brackets
//   expr                a jump or call target, RST, IM and BIT operands
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asm/expr.h"
#include "asm/isa.h"
#include "asm/lexer.h"

namespace zlas {

// Parses an expression from tokens[pos] on, reading no token from `limit` on
// (the tokens end there as at the End token); pos ends on the first token
// after it. False with `error` set when the tokens are no expression.
bool parse_asxxxx_expression(const std::vector<Token>& tokens, size_t& pos, Expr& out, ExprError& error,
                             size_t limit = SIZE_MAX);

struct AsxOperand {
  Operand op;              // its shape; op.expr indexes `exprs` of the statement
  bool immediate = false;  // written with '#'
};

struct AsxOperands {
  std::vector<AsxOperand> operands;
  std::vector<Expr> exprs;
};

// The operands from tokens[pos] up to the End token, separated by commas.
// False with `error` (column and text) on the first fault.
bool parse_asxxxx_operands(const std::vector<Token>& tokens, size_t pos, std::string_view line, AsxOperands& out,
                           ExprError& error);

}  // namespace zlas
