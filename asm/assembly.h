// The state of one assembly, which the units of the assembler share: the
// sources and the line reader, the symbols, the segments, the open
// conditionals and blocks, the module's name and entry point, and the pass
// in progress with the statement in hand. It evaluates expressions (the
// symbols and `$` they name) and holds the helpers every unit uses to read
// operands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "asm/assembler.h"
#include "asm/blocks.h"
#include "asm/conditionals.h"
#include "asm/diagnostics.h"
#include "asm/expr.h"
#include "asm/line_reader.h"
#include "asm/segments.h"
#include "asm/settled_lines.h"
#include "asm/source.h"
#include "asm/statement.h"
#include "asm/symbol_table.h"
#include "asm/syntax.h"

namespace zlas {

class Emission;

constexpr size_t kMaxMacroDepth = 100;
constexpr size_t kMaxIncludeDepth = 32;

// What the listing shows, as the listing directives set it.
struct ListingControls {
  bool on = true;              // .LIST / .XLIST
  bool false_branches = true;  // .LFCOND / .SFCOND / .TFCOND
  bool expansions = true;      // .LALL / .SALL, $+MACRO / $-MACRO
};

class Assembly final : public EvalEnv, public Vocabulary {
 public:
  explicit Assembly(const Options& options)
      : options(options), syntax(&standard_syntax()), diag(sources), reader(sources) {}

  const Options& options;
  const Syntax* syntax;
  SourceSet sources;
  Diagnostics diag;
  SymbolTable symbols;
  LineReader reader;
  Segments segments;
  Conditionals conditionals;
  Blocks blocks;
  ListingControls listing;
  Emission* emit = nullptr;  // where this pass puts what statements make

  int main_file = -1;
  int pass = 0;  // 1 or 2
  Dialect dialect = Dialect::I8080;
  SourceFamily family = SourceFamily::Relocating;
  bool mixes_code_kinds = false;  // the first pass gave both absolute and relocatable code
  int radix = 10;
  std::string module_name;
  std::optional<Value> entry;  // END's start address
  char comment_delimiter = 0;  // inside a .COMMENT block: its closing character
  Position comment_at;
  Statement stmt;                     // the statement being assembled
  bool phase_error_reported = false;  // a label the second pass moved was reported
  ReadTrace* trace = nullptr;         // set while the first pass notes what a statement reads

  // The second pass: every name is declared or defined by now, so an
  // unknown name is an error, no longer a forward reference.
  bool final_pass() const { return pass == 2; }

  // Evaluation of the statement's expressions.
  Value symbol_value(const ExprNode& node) override;
  Value location() override {  // `$`: where the statement began
    if (trace) trace->spoil();
    return location_at(stmt.start);
  }
  void error(int column, const std::string& message) override { diag.error(stmt.column(column), message); }
  bool external_record(uint16_t record) override {
    if (trace) trace->spoil();
    return symbols.external_reference(record);
  }
  Value location_at(uint32_t pc) const;
  Value current_location() const { return location_at(segments.current().pc); }

  // The words in force, for the statement parser.
  Directive directive(std::string_view word) const override { return syntax->directive(word); }
  bool is_mnemonic(std::string_view upper_word) const override { return zlas::is_mnemonic(dialect, upper_word); }
  bool is_macro(std::string_view upper_word) const override { return blocks.is_macro(upper_word); }

  // Messages about the statement in hand.
  void statement_error(const std::string& message) { diag.error(stmt.column(stmt.operation_column), message); }
  void error_at(int column, const std::string& message) { diag.error(stmt.column(column), message); }

  // Operands. Each parses from tokens[pos] on and leaves pos after what it read.
  bool parse_expr_at(size_t& pos, int& handle);  // into stmt.exprs
  bool parse_value(size_t& pos, Value& v);       // parsed and evaluated
  Value eval(int handle) { return evaluate(stmt.exprs[static_cast<size_t>(handle)], *this); }
  bool expect_end(size_t pos);
  // A value that must be a constant known in the first pass already.
  bool require_known(const Value& v, int column, const char* what);

  // The location counter moves on by n; passing 64K is an error.
  void advance(uint32_t n, bool bytes = true);

 private:
  void declare_marked_externals(const Expr& e);
  // symbol_value's rarer cases, kept out of its path.
  [[gnu::noinline]] Value undefined_value(const ExprNode& node);
  [[gnu::noinline, gnu::cold]] Value value_not_known(const ExprNode& node);
};

}  // namespace zlas
