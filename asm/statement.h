// One statement: what the syntax hands to the assembler.
//
// A line holds one statement, or several joined by `!`. The syntax reads a
// statement's text into tokens and parses them into a label (if any) and an
// operation: a directive, a macro call or an instruction, with the index of
// the first operand token. The units that carry out the operation read
// their operands from here, parse their expressions into `exprs` and report
// their messages at the statement's position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asm/directives.h"
#include "asm/expr.h"
#include "asm/isa.h"
#include "asm/lexer.h"
#include "asm/source.h"

namespace zlas {

enum class LabelForm : uint8_t {
  None,
  Plain,     // name: or a name in column 1
  Public,    // name::
  External,  // name## (a mistake: ## marks an external reference)
};

enum class Operation : uint8_t {
  None,         // nothing after the label
  Directive,    // `directive`
  MacroCall,    // a macro of the source's own, named `mnemonic`
  Instruction,  // `mnemonic`
  NotAName,     // the operation's place holds no word (reported at `operation_token`)
};

struct Statement {
  std::string_view text;  // as written: one statement of its line
  int column0 = 1;        // the column of text[0] in its line
  Position at;            // its line; messages set the column
  std::vector<Token> tokens;
  std::vector<Expr> exprs;  // the operand expressions parsed so far; an operand names one by index
  // Earlier statements' expressions, their node arrays emptied, for the
  // next expressions to fill: a statement allocates nothing once the
  // arrays have grown to the statements' sizes.
  std::vector<Expr> spare_exprs;
  // An instruction's operands as the instruction unit classifies them:
  // filled again for each instruction, so that their storage is kept.
  std::vector<Operand> operand_shapes;

  LabelForm label_form = LabelForm::None;
  size_t label = 0;  // the label's token, when there is one
  // The label is the directive's name (EQU, SET, =, MACRO), not a label
  // placed at the location counter.
  bool label_names_directive = false;
  Operation operation = Operation::None;
  Directive directive = Directive::None;
  std::string mnemonic;        // upper case: the instruction or macro name (empty for any other operation)
  size_t operation_token = 0;  // the token of the operation
  size_t operands = 0;         // the first token after the operation
  int operation_column = 0;    // where messages about the whole statement point

  uint32_t start = 0;  // the location counter where the statement begins (`$`)

  // Back to an empty statement, as a new one is (every member above); the
  // arrays keep their storage.
  void reset();
  // An empty node array for the next expression.
  std::vector<ExprNode> take_nodes();

  bool has_label() const { return label_form != LabelForm::None; }
  const Token& label_token() const { return tokens[label]; }
  // The text from token `pos` to the end of the statement's text, a comment included.
  std::string_view rest_text(size_t pos) const;
  Position column(int c) const {
    Position p = at;
    p.column = c;
    return p;
  }
};

// What a statement's parse needs to know of the words in force: the
// directive table of the syntax, the instructions of the dialect, the
// macros defined so far. A directive is told letter case aside; an
// instruction and a macro are asked for by their upper-case names.
class Vocabulary {
 public:
  virtual ~Vocabulary() = default;
  virtual Directive directive(std::string_view word) const = 0;
  virtual bool is_mnemonic(std::string_view upper_word) const = 0;
  virtual bool is_macro(std::string_view upper_word) const = 0;
};

// A text written between quotes (' or "), without them; any other as it is.
std::string unquoted(std::string_view text);

// Whether a directive shapes blocks and conditionals: a macro of the same
// name never hides it.
bool shapes_blocks(Directive d);

}  // namespace zlas
