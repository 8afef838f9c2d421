// The passes over the lines. The first pass learns every label's value and
// every segment's size; the second makes the bytes and loader items and the
// listing. Both read the same lines in the same order (macros, repeat
// blocks and conditionals are expanded alike), and an instruction's size
// never depends on a value, so both passes place every label alike.
#include "asm/assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>

#include "asm/diagnostics.h"
#include "asm/directives.h"
#include "asm/expr.h"
#include "asm/lexer.h"
#include "asm/line_reader.h"
#include "asm/listing.h"
#include "asm/macros.h"
#include "asm/object_output.h"
#include "asm/origin.h"
#include "asm/source.h"
#include "asm/symbol_table.h"
#include "z80link/version.h"

namespace zlas {

namespace {

constexpr size_t kMaxMacroDepth = 100;
constexpr size_t kMaxIncludeDepth = 32;
constexpr uint64_t kMaxLinesPerPass = 1'000'000;
constexpr uint32_t kSegmentLimit = 0x10000;

enum class SegmentKind : uint8_t { Code, Data, Udata, Absolute, Common };

// The fixed segments, then the common blocks in the order they are met.
constexpr size_t kAbsoluteSegment = 3;
constexpr size_t kFirstCommon = 4;

struct Segment {
  SegmentKind kind;
  size_t symbol = 0;  // Common: the block's entry in the symbol table
  uint32_t pc = 0;    // next offset
  uint32_t size = 0;  // the highest offset reached
  bool overflow_reported = false;
};

struct Conditional {
  bool parent_active;
  bool active;
  bool taken;  // some branch was taken
  bool else_seen;
  Position at;
};

// A MACRO, REPT, IRP or IRPC whose body is being read.
struct Collecting {
  BlockKind kind;
  int depth = 1;
  std::string name;
  std::vector<std::string> params;
  std::vector<std::string> items;
  size_t count = 0;
  std::shared_ptr<Body> body;
  Position at;
};

struct Statement {
  std::string_view text;
  Position at;
  std::vector<Token> tokens;
  std::vector<Expr> exprs;
};

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

bool shapes_blocks(Directive d) {
  return is_conditional(d) || d == Directive::Macro || d == Directive::Endm || d == Directive::Rept ||
         d == Directive::Irp || d == Directive::Irpc || d == Directive::Exitm || d == Directive::Local ||
         d == Directive::End;
}

// Whether the statement is a .RADIX, whose number is always decimal.
bool names_radix(const std::vector<Token>& t) {
  for (size_t i = 0; i < 3 && t[i].kind != TokenKind::End; ++i)
    if (t[i].kind == TokenKind::Name && equals_upper(t[i].text, ".RADIX")) return true;
  return false;
}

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

class Assembler;

// What an instruction table writes into: the assembler's emission, with the
// operands' expressions evaluated (in the first pass only sizes count).
class CoreEmitter final : public Emitter {
 public:
  explicit CoreEmitter(Assembler& a) : a_(a) {}
  void byte(uint8_t b) override;
  void imm8(const Operand& op) override;
  void imm16(const Operand& op) override;
  void disp8(const Operand& op) override;
  void rel8(const Operand& op) override;
  int32_t constant(const Operand& op) override;
  void error(const std::string& message) override;

 private:
  Assembler& a_;
};

class Assembler final : public EvalEnv {
 public:
  explicit Assembler(const Options& options) : opt_(options), diag_(sources_), reader_(sources_), emitter_(*this) {}

  AssemblyResult run();

  // Evaluation.
  Value symbol_value(const ExprNode& node) override;
  Value location() override;
  Value current_location();
  Value location_at(uint32_t pc);
  void declare_marked_externals(const Expr& e);
  void error(int column, const std::string& message) override { diag_.error(at_column(column), message); }
  bool external_record(uint16_t record) override {
    if (pass_ == 1) return record >= symbols_.all().size() || symbols_.all()[record].kind == SymbolKind::External;
    for (const Symbol& s : symbols_.all())
      if (s.record == record) return s.kind == SymbolKind::External;
    return true;
  }

  // Emission, used by the instruction tables through CoreEmitter.
  bool second_pass() const { return pass_ == 2; }
  Value eval(int handle);
  Value eval_at(const Expr& e) { return evaluate(e, *this); }
  void emit_literal(uint8_t b);
  void emit_word(const Value& v);
  void emit_byte(const Value& v, int column);
  void emit_relative(const Value& target, int column);
  void emit_displacement(const Value& v, int column);
  void statement_error(const std::string& message) { diag_.error(at_column(op_column_), message); }
  void error_at(int column, const std::string& message) { diag_.error(at_column(column), message); }
  int expr_column(int handle) const { return stmt_.exprs[static_cast<size_t>(handle)].column; }

 private:
  // Passes and lines.
  void run_pass(int pass);
  void start_pass(int pass);
  void end_pass();
  void define_command_line_symbols();
  void process_line(const SourceLine& line);
  void defer_rest_of_line(const SourceLine& line, int offset);
  void process_statement(std::string_view text, int column0, const SourceLine& line);
  void assemble_statement(size_t pos, const Token* label, bool public_label, bool external_label);
  void skipped_statement();
  Position at_column(int column) const {
    Position p = stmt_.at;
    p.column = column;
    return p;
  }
  std::string_view rest_text(size_t pos) const;

  // Blocks.
  void collect_line(const SourceLine& line);
  void finish_collecting();
  void start_collecting(BlockKind kind, std::string name, std::vector<std::string> params);
  void call_macro(const MacroDef& m, size_t pos);
  void on_frame_end(size_t depth, const Position& end);

  // Directives.
  void directive(Directive d, size_t pos, const Token* name);
  void conditional(Directive d, size_t pos);
  void define_symbol(const Token& name, const Value& v, SymbolKind kind);
  void define_label(const Token& name, bool make_public);
  void data_bytes(size_t pos, bool last_char_high);
  void data_words(size_t pos);
  void reserve(size_t pos);
  void origin(size_t pos);
  void declare_public(size_t pos, bool weak);
  void declare_external(size_t pos);
  void select_common(size_t pos);
  void include_file(size_t pos, bool maclib);
  void set_module_name(size_t pos);
  void end_statement(size_t pos);
  void define_irp(size_t pos, bool by_character);
  void select_segment(size_t index, size_t pos);
  void start_phase(size_t pos);
  void end_phase(size_t pos);
  bool comment_block_line(std::string_view text);
  bool listing_control_line(std::string_view text);
  void print_message(size_t pos);
  void check_absolute_code();
  uint32_t code_segment_size() const;

  // Instructions.
  void instruction(const std::string& mnemonic, size_t pos);
  std::vector<Operand> parse_operands(size_t pos);
  bool parse_expr_at(size_t& pos, int& handle);
  bool parse_value(size_t& pos, Value& v);
  bool expect_end(size_t pos);
  bool require_known(const Value& v, int column, const char* what);

  // Segments.
  Segment& seg() { return segments_[current_]; }
  void advance(uint32_t n, bool bytes = true);
  std::optional<Place> place();
  char mark_of(const Value& v) const;
  char segment_mark() const;
  void list_location();

  // Output.
  void assign_records();
  uint16_t symbol_reference(size_t index) const;
  void check_records();
  std::vector<ListSymbol> listed_symbols();
  bool active() const { return conditionals_.empty() || conditionals_.back().active; }
  bool is_keyword(const std::string& upper_word) const;

  const Options& opt_;
  SourceSet sources_;
  Diagnostics diag_;
  SymbolTable symbols_;
  LineReader reader_;
  CoreEmitter emitter_;
  std::unique_ptr<ObjectWriter> writer_;
  std::unique_ptr<Listing> listing_;
  std::unordered_map<std::string, MacroDef> macros_;

  int main_file_ = -1;
  int pass_ = 0;
  Dialect dialect_ = Dialect::I8080;
  int radix_ = 10;
  std::vector<Segment> segments_;
  size_t current_ = 0;
  bool segment_named_ = false;  // a segment directive was met
  AbsoluteCode absolute_;
  std::optional<Phase> phase_;
  char comment_delimiter_ = 0;  // inside a .COMMENT block: its closing character
  Position comment_at_;
  std::vector<Conditional> conditionals_;
  std::optional<Collecting> collecting_;
  bool exiting_macro_ = false;
  uint32_t local_counter_ = 0;
  uint64_t lines_ = 0;
  std::optional<Value> entry_;
  int entry_column_ = 0;
  std::string module_name_;
  Position module_name_at_;
  std::vector<char> record_marks_;
  bool list_on_ = true;
  bool list_false_ = true;
  bool list_expansions_ = true;
  bool listed_location_ = false;
  bool udata_reported_ = false;
  int op_column_ = 0;
  uint32_t statement_pc_ = 0;
  Statement stmt_;
};

// ---- CoreEmitter ----

void CoreEmitter::byte(uint8_t b) { a_.emit_literal(b); }

void CoreEmitter::imm8(const Operand& op) {
  if (!a_.second_pass()) return a_.emit_literal(0);
  a_.emit_byte(a_.eval(op.expr), a_.expr_column(op.expr));
}

void CoreEmitter::imm16(const Operand& op) {
  if (!a_.second_pass()) return a_.emit_word(Value{});
  a_.emit_word(a_.eval(op.expr));
}

void CoreEmitter::disp8(const Operand& op) {
  if (!op.has_expr || !a_.second_pass()) return a_.emit_literal(0);
  a_.emit_displacement(a_.eval(op.expr), a_.expr_column(op.expr));
}

void CoreEmitter::rel8(const Operand& op) {
  if (!a_.second_pass()) return a_.emit_literal(0);
  a_.emit_relative(a_.eval(op.expr), a_.expr_column(op.expr));
}

int32_t CoreEmitter::constant(const Operand& op) {
  if (!op.has_expr) return 0;
  const Value v = a_.eval(op.expr);
  if (!v.known) return 0;
  if (!v.is_absolute()) {
    a_.error_at(a_.expr_column(op.expr), "this operand must be a constant");
    return 0;
  }
  return v.offset;
}

void CoreEmitter::error(const std::string& message) { a_.statement_error(message); }

// ---- evaluation ----

Value Assembler::eval(int handle) { return evaluate(stmt_.exprs[static_cast<size_t>(handle)], *this); }

// name## declares an external where it is used.
void Assembler::declare_marked_externals(const Expr& e) {
  for (const ExprNode& node : e.nodes) {
    if (!node.external) continue;
    Symbol& s = symbols_.get(node.name);
    if (s.kind == SymbolKind::Undefined) {
      s.kind = SymbolKind::External;
      s.declared = at_column(node.column);
      s.name = std::string(node.name);
      s.spelled = true;
    } else if (s.kind != SymbolKind::External) {
      error(node.column, quoted(node.name) + " is defined in this module; it cannot be an external reference");
    }
  }
}

Value Assembler::symbol_value(const ExprNode& node) {
  Symbol& s = symbols_.get(node.name);
  switch (s.kind) {
    case SymbolKind::Undefined:
      if (pass_ == 2) {
        error(node.column, "undefined symbol " + quoted(node.name));
        return Value::absolute(0);
      }
      return Value::unknown();
    case SymbolKind::Label:
    case SymbolKind::Variable:
      if (!s.value.known && pass_ == 2) {
        error(node.column, quoted(node.name) + " is used before its value is known");
        return Value::absolute(0);
      }
      return s.value;
    case SymbolKind::External:
    case SymbolKind::Common: {
      Value v;
      v.base = Base::Symbol;
      v.symbol = symbol_reference(static_cast<size_t>(&s - symbols_.all().data()));
      return v;
    }
  }
  return Value::absolute(0);
}

// `$`: where the statement began.
Value Assembler::location() { return location_at(statement_pc_); }

Value Assembler::current_location() { return location_at(seg().pc); }

Value Assembler::location_at(uint32_t pc) {
  if (phase_ && phase_->segment == current_) return Value::absolute(phase_->address(pc));
  const Segment& s = seg();
  Value v;
  v.offset = static_cast<uint16_t>(pc);
  switch (s.kind) {
    case SegmentKind::Absolute: break;
    case SegmentKind::Code: v.base = Base::Code; break;
    case SegmentKind::Data: v.base = Base::Data; break;
    case SegmentKind::Udata: v.base = Base::Udata; break;
    case SegmentKind::Common: {
      v.base = Base::Symbol;
      v.symbol = symbol_reference(s.symbol);
      break;
    }
  }
  return v;
}

// ---- segments and emission ----

void Assembler::advance(uint32_t n, bool bytes) {
  Segment& s = seg();
  if (s.kind == SegmentKind::Absolute && bytes && n > 0) absolute_.note_bytes(s.pc);
  s.pc += n;
  s.size = std::max(s.size, s.pc);
  if (s.pc > kSegmentLimit && !s.overflow_reported) {
    s.overflow_reported = true;
    statement_error("the segment grows past 64K");
  }
}

std::optional<Place> Assembler::place() {
  const Segment& s = seg();
  if (s.pc >= kSegmentLimit) return std::nullopt;
  switch (s.kind) {
    case SegmentKind::Code: return Place{Stream::Code, 0, static_cast<uint16_t>(s.pc)};
    case SegmentKind::Data: return Place{Stream::Data, 0, static_cast<uint16_t>(s.pc)};
    case SegmentKind::Absolute:
      if (s.pc < absolute_.base) return std::nullopt;  // the passes disagree; reported by the first pass's sizes
      return Place{Stream::Code, 0, static_cast<uint16_t>(s.pc - absolute_.base)};
    case SegmentKind::Common: {
      const int record = symbols_.all()[s.symbol].record;
      return Place{Stream::Common, static_cast<uint16_t>(std::max(record, 0)), static_cast<uint16_t>(s.pc)};
    }
    case SegmentKind::Udata:
      if (!udata_reported_) statement_error("the uninitialised-data segment holds no bytes: only DS belongs there");
      udata_reported_ = true;
      return std::nullopt;
  }
  return std::nullopt;
}

char Assembler::mark_of(const Value& v) const {
  switch (v.base) {
    case Base::Absolute: return ' ';
    case Base::Code: return '\'';
    case Base::Data: return '"';
    case Base::Udata: return '_';
    case Base::Symbol: return v.symbol < record_marks_.size() ? record_marks_[v.symbol] : '*';
    case Base::Linker: return '#';
  }
  return ' ';
}

char Assembler::segment_mark() const {
  switch (segments_[current_].kind) {
    case SegmentKind::Code: return '\'';
    case SegmentKind::Data: return '"';
    case SegmentKind::Udata: return '_';
    case SegmentKind::Absolute: return ' ';
    case SegmentKind::Common: return '!';
  }
  return ' ';
}

void Assembler::list_location() {
  if (listing_ && !listed_location_) listing_->location(static_cast<uint16_t>(seg().pc), segment_mark());
  listed_location_ = true;
}

void Assembler::emit_literal(uint8_t b) {
  if (pass_ == 2) {
    list_location();
    if (const auto p = place()) {
      if (!writer_->literal(*p, b)) statement_error("bytes placed behind bytes already written (ORG moved back)");
    }
    if (listing_) listing_->field(b, 1, ' ');
  }
  advance(1);
}

void Assembler::emit_word(const Value& v) {
  if (pass_ == 2) {
    list_location();
    if (const auto p = place()) {
      if (!writer_->word(*p, v)) statement_error("bytes placed behind bytes already written (ORG moved back)");
    }
    if (listing_) listing_->field(v.offset, 2, mark_of(v));
  }
  advance(2);
}

void Assembler::emit_byte(const Value& v, int column) {
  if (v.is_absolute() && v.offset > 0xFF && v.offset < 0xFF00)
    error_at(column, "value " + std::to_string(v.offset) + " does not fit in a byte");
  list_location();
  if (const auto p = place()) {
    if (!writer_->byte(*p, v)) statement_error("bytes placed behind bytes already written (ORG moved back)");
  }
  if (listing_) listing_->field(static_cast<uint16_t>(v.offset & 0xFF), 1, mark_of(v));
  advance(1);
}

void Assembler::emit_displacement(const Value& v, int column) {
  if (!v.is_absolute()) {
    error_at(column, "an index displacement must be a constant");
    return emit_literal(0);
  }
  const auto d = static_cast<int16_t>(v.offset);
  if (d < -128 || d > 127) error_at(column, "index displacement " + std::to_string(d) + " is outside -128..127");
  emit_literal(static_cast<uint8_t>(v.offset & 0xFF));
}

void Assembler::emit_relative(const Value& target, int column) {
  const Value here = current_location();
  const bool local = target.base == here.base && target.base != Base::Linker &&
                     (target.base != Base::Symbol || target.symbol == here.symbol);
  if (local) {
    const auto d = static_cast<int16_t>(static_cast<uint16_t>(target.offset - (here.offset + 1)));
    if (d < -128 || d > 127)
      error_at(column, "relative jump out of range (" + std::to_string(d) + " bytes; -128..127 reach)");
    return emit_literal(static_cast<uint8_t>(d & 0xFF));
  }
  list_location();
  if (const auto p = place()) {
    if (!writer_->branch(*p, target)) statement_error("bytes placed behind bytes already written (ORG moved back)");
  }
  if (listing_) listing_->field(0, 1, mark_of(target));
  advance(1);
}

// ---- passes ----

AssemblyResult Assembler::run() {
  AssemblyResult result;
  try {
    main_file_ = sources_.load(opt_.source);
    if (main_file_ < 0) {
      diag_.error("cannot open " + quoted(opt_.source));
    } else if (sources_.file(main_file_).binary) {
      diag_.error(Position{main_file_, 1, 1, -1}, "not assembly source: the file holds binary data");
    } else {
      module_name_ = base_name(opt_.source).substr(0, 8);
      run_pass(1);
      absolute_.base = absolute_.has_bytes() ? absolute_.lowest_byte : 0;
      assign_records();
      if (opt_.want_listing) {
        listing_ = std::make_unique<Listing>(opt_.source, "zlas (z80link) " Z80LINK_VERSION);
        diag_.listener = [this](const std::string& text) { listing_->message(text); };
      }
      writer_ = std::make_unique<ObjectWriter>(module_name_);
      run_pass(2);
      check_records();
      check_absolute_code();
      for (size_t i = kFirstCommon; i < segments_.size(); ++i) {
        Symbol& block = symbols_.all()[segments_[i].symbol];
        block.size = static_cast<uint16_t>(std::max<uint32_t>(block.size, segments_[i].size));
      }
      if (diag_.error_count() == 0) {
        for (const Symbol& s : symbols_.all()) {
          if (s.record < 0) continue;
          SymbolOut out{s.name, 0, 0};
          if (s.kind == SymbolKind::External)
            out = SymbolOut{s.name, 7, s.size};
          else if (s.kind == SymbolKind::Common)
            out = SymbolOut{s.name, 4, s.size};
          else
            out = SymbolOut{s.name, public_symbol_type(s.value, s.is_weak), s.value.offset};
          writer_->add_symbol(out);
        }
        if (entry_) writer_->entry(*entry_);
        writer_->set_sizes(static_cast<uint16_t>(code_segment_size()), static_cast<uint16_t>(segments_[1].size),
                           static_cast<uint16_t>(segments_[2].size));
        result.object = writer_->build();
      }
    }
  } catch (const AssemblyAbort&) {
    result.object.clear();
  }
  if (listing_) {
    diag_.listener = nullptr;
    result.listing = listing_->finish(listed_symbols(), diag_.error_count(), diag_.warning_count());
  }
  result.errors = diag_.error_count();
  result.warnings = diag_.warning_count();
  for (size_t i = 0; i < sources_.file_count(); ++i)
    result.files_read.push_back(sources_.file(static_cast<int>(i)).path);
  if (result.errors > 0) result.object.clear();
  return result;
}

void Assembler::start_pass(int pass) {
  pass_ = pass;
  diag_.set_muted(pass == 1);
  dialect_ = opt_.dialect;
  radix_ = 10;
  segments_.assign({Segment{SegmentKind::Code}, Segment{SegmentKind::Data}, Segment{SegmentKind::Udata},
                    Segment{SegmentKind::Absolute}});
  current_ = 0;
  segment_named_ = false;
  absolute_.lowest_byte = AbsoluteCode::kNone;
  phase_.reset();
  comment_delimiter_ = 0;
  conditionals_.clear();
  collecting_.reset();
  macros_.clear();
  local_counter_ = 0;
  lines_ = 0;
  entry_.reset();
  sources_.truncate_contexts(0);
  list_on_ = list_false_ = list_expansions_ = true;
  udata_reported_ = false;
  reader_.on_frame_end = [this](size_t depth, const Position& end) { on_frame_end(depth, end); };
  reader_.push_file(main_file_, -1, 0);
}

void Assembler::run_pass(int pass) {
  start_pass(pass);
  define_command_line_symbols();
  SourceLine line;
  while (reader_.next(line)) {
    if (++lines_ > kMaxLinesPerPass) {
      Position p = line.at;
      p.column = 1;
      diag_.fatal(p, "more than " + std::to_string(kMaxLinesPerPass) +
                         " lines to assemble: a repeat or macro that does not end?");
    }
    process_line(line);
  }
  end_pass();
}

void Assembler::end_pass() {
  if (collecting_) {
    diag_.error(collecting_->at,
                collecting_->kind == BlockKind::Macro ? "MACRO without ENDM" : "repeat block without ENDM");
    collecting_.reset();
  }
  for (const Conditional& c : conditionals_) diag_.error(c.at, "IF without ENDIF");
  conditionals_.clear();
  if (comment_delimiter_)
    diag_.error(comment_at_, std::string(".COMMENT block without its closing '") + comment_delimiter_ + "'");
  if (phase_) diag_.warning(stmt_.at, ".PHASE without .DEPHASE");
}

void Assembler::on_frame_end(size_t depth, const Position& end) {
  if (conditionals_.size() <= depth) return;
  if (!exiting_macro_) {
    for (size_t i = depth; i < conditionals_.size(); ++i) {
      Position at = conditionals_[i].at;
      diag_.error(at, end.file >= 0 && end.context == at.context && reader_.expansion_depth() == 0
                          ? "IF without ENDIF before the end of the file"
                          : "IF without ENDIF");
    }
  }
  conditionals_.resize(depth);
}

void Assembler::define_command_line_symbols() {
  for (const auto& [name, value] : opt_.defines) {
    stmt_.at = Position{};
    stmt_.text = value;
    std::vector<LexError> lex;
    std::vector<Token> toks = tokenize(value, 1, 10, lex);
    Value v = Value::absolute(1);
    if (!value.empty()) {
      size_t pos = 0;
      Expr e;
      ExprError err;
      if (!lex.empty() || !parse_expression(toks, pos, e, err) || toks[pos].kind != TokenKind::End) {
        diag_.error(Position{}, "-D " + name + ": " + quoted(value) + " is not a value");
        continue;
      }
      v = evaluate(e, *this);
    }
    Symbol& s = symbols_.get(name);
    s.kind = SymbolKind::Label;
    s.value = v;
    s.defined_pass = pass_;
    s.spelled = true;
  }
}

std::string_view Assembler::rest_text(size_t pos) const {
  const Token& t = stmt_.tokens[pos];
  if (t.kind == TokenKind::End) return {};
  const size_t offset = static_cast<size_t>(t.text.data() - stmt_.text.data());
  return stmt_.text.substr(offset);
}

void Assembler::process_line(const SourceLine& line) {
  if (pass_ == 2 && listing_ && list_on_ && (active() || list_false_) && (!line.expanded || list_expansions_))
    listing_->line(line.at.line, line.expanded, line.text);
  if (collecting_) return collect_line(line);
  stmt_.at = line.at;
  if (comment_block_line(line.text) || (!line.expanded && listing_control_line(line.text))) return;
  if (line.text.find('!') == std::string::npos) return process_statement(line.text, 1, line);
  const std::vector<Piece> pieces = split_statements(line.text);
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& piece = pieces[k];
    const size_t frames = reader_.depth();
    if (collecting_) {
      SourceLine part = line;
      part.text.assign(piece.text);
      collect_line(part);
    } else {
      process_statement(piece.text, piece.column0, line);
    }
    if (reader_.depth() > frames && k + 1 < pieces.size()) return defer_rest_of_line(line, pieces[k + 1].column0 - 1);
  }
}

// A macro call, repeat or include among statements joined by `!`: the
// statements after it follow its lines, as written. They stay at their
// columns for messages.
void Assembler::defer_rest_of_line(const SourceLine& line, int offset) {
  const size_t cut = static_cast<size_t>(offset);
  auto body = std::make_shared<Body>();
  body->push_back(BodyLine{std::string(cut, ' ') + line.text.substr(cut), line.at});
  Expansion rest;
  rest.kind = BlockKind::Rept;
  rest.body = std::move(body);
  rest.context = line.at.context;
  rest.conditional_depth = conditionals_.size();
  reader_.push_expansion_below_top(std::move(rest));
}

bool Assembler::is_keyword(const std::string& u) const {
  return find_directive(u) != Directive::None || is_mnemonic(dialect_, u) || macros_.count(u) != 0;
}

void Assembler::process_statement(std::string_view text, int column0, const SourceLine& line) {
  stmt_.text = text;
  stmt_.at = line.at;
  stmt_.exprs.clear();
  listed_location_ = false;
  udata_reported_ = false;
  statement_pc_ = seg().pc;
  std::vector<LexError> lex;
  if (!text.empty() && text[0] == '*' && column0 == 1) return;  // a comment line
  stmt_.tokens = tokenize(text, column0, radix_, lex);
  if (radix_ != 10 && names_radix(stmt_.tokens)) {
    // The radix is written in decimal, whatever the radix in force.
    lex.clear();
    stmt_.tokens = tokenize(text, column0, 10, lex);
  }
  const std::vector<Token>& t = stmt_.tokens;
  if (!active()) return skipped_statement();
  for (const LexError& e : lex) diag_.error(at_column(e.column), e.message);
  if (!lex.empty()) return;
  if (t[0].kind == TokenKind::End) return;

  // name EQU value, name SET value, name = value, name MACRO params
  if (t[0].kind == TokenKind::Name && t[1].kind != TokenKind::End) {
    const std::string second = t[1].kind == TokenKind::Name ? upper(t[1].text) : std::string(t[1].text);
    Directive d = second == "=" ? Directive::Set : find_directive(second);
    if (d == Directive::Set && second == "SET" && dialect_ == Dialect::Z80 &&
        rest_text(2).find(',') != std::string_view::npos)
      d = Directive::None;  // the Z80 instruction SET b,r after a label
    if (d == Directive::Equ || d == Directive::Set || d == Directive::Macro) {
      op_column_ = t[1].column;
      return directive(d, 2, &t[0]);
    }
  }
  size_t pos = 0;
  const Token* label = nullptr;
  bool make_public = false, external = false;
  if (t[0].kind == TokenKind::Name && (t[1].is(":") || t[1].is("::"))) {
    label = &t[0];
    make_public = t[1].is("::");
    pos = 2;
  } else if (t[0].kind == TokenKind::Name && t[1].is("##")) {
    external = true;
    label = &t[0];
    pos = 2;
  } else if (t[0].kind == TokenKind::Name && t[0].column == 1 && !is_keyword(upper(t[0].text))) {
    label = &t[0];
    pos = 1;
  }
  // label: EQU value
  if (label && t[pos].kind == TokenKind::Name) {
    const Directive d = find_directive(upper(t[pos].text));
    if (d == Directive::Equ || d == Directive::Set || d == Directive::Macro) {
      op_column_ = t[pos].column;
      directive(d, pos + 1, label);
      if (make_public && d != Directive::Macro) symbols_.get(label->text).is_public = true;
      return;
    }
  }
  assemble_statement(pos, label, make_public, external);
}

void Assembler::assemble_statement(size_t pos, const Token* label, bool make_public, bool external) {
  const std::vector<Token>& t = stmt_.tokens;
  if (external) {
    diag_.error(at_column(label->column), "name## marks an external reference; a label is written name: or name::");
    label = nullptr;
  }
  if (label) define_label(*label, make_public);
  if (t[pos].kind == TokenKind::End) return;
  if (t[pos].kind != TokenKind::Name) {
    diag_.error(at_column(t[pos].column), "instruction or directive expected, found " + quoted(t[pos].text));
    return;
  }
  const std::string op = upper(t[pos].text);
  op_column_ = t[pos].column;
  const Directive d = find_directive(op);
  // A macro of the source's own is called even where its name is also a
  // directive of ours (WORD, BYTE...); the words that shape blocks and
  // conditionals keep their meaning.
  const auto m = macros_.find(op);
  if (m != macros_.end() && !shapes_blocks(d)) return call_macro(m->second, pos + 1);
  // SET without a name before it is the Z80 instruction.
  if (d != Directive::None && !(d == Directive::Set && is_mnemonic(dialect_, op))) return directive(d, pos + 1, label);
  if (m != macros_.end()) return call_macro(m->second, pos + 1);
  instruction(op, pos + 1);
}

void Assembler::skipped_statement() {
  const std::vector<Token>& t = stmt_.tokens;
  size_t pos = 0;
  if (t[0].kind == TokenKind::Name && (t[1].is(":") || t[1].is("::"))) pos = 2;
  for (size_t i = pos; i <= pos + 1 && t[i].kind == TokenKind::Name; ++i) {
    const Directive d = find_directive(upper(t[i].text));
    if (is_conditional(d)) {
      op_column_ = t[i].column;
      return conditional(d, i + 1);
    }
  }
}

// ---- blocks: MACRO, REPT, IRP, IRPC ----

void Assembler::start_collecting(BlockKind kind, std::string name, std::vector<std::string> params) {
  Collecting c;
  c.kind = kind;
  c.name = std::move(name);
  c.params = std::move(params);
  c.body = std::make_shared<Body>();
  c.at = at_column(op_column_);
  collecting_ = std::move(c);
}

void Assembler::collect_line(const SourceLine& line) {
  std::vector<LexError> ignored;
  const std::string_view text = strip_macro_comment(line.text);
  const std::vector<Token> t = tokenize(text, 1, radix_, ignored);
  size_t pos = 0;
  if (t[0].kind == TokenKind::Name && (t[1].is(":") || t[1].is("::"))) pos = 2;
  for (size_t i = pos; i <= pos + 1 && t[i].kind == TokenKind::Name; ++i) {
    const Directive d = find_directive(upper(t[i].text));
    if (d == Directive::Macro || d == Directive::Rept || d == Directive::Irp || d == Directive::Irpc) {
      ++collecting_->depth;
      break;
    }
    if (d == Directive::Endm && i == pos) {
      if (--collecting_->depth == 0) return finish_collecting();
      break;
    }
  }
  collecting_->body->push_back(BodyLine{std::string(text), line.at});
}

void Assembler::finish_collecting() {
  Collecting c = std::move(*collecting_);
  collecting_.reset();
  if (c.kind == BlockKind::Macro) {
    macros_[upper(c.name)] = MacroDef{c.name, c.params, c.body, c.at};
    return;
  }
  if (reader_.expansion_depth() >= kMaxMacroDepth) {
    diag_.error(c.at, "repeat blocks and macros nested more than " + std::to_string(kMaxMacroDepth) + " deep");
    return;
  }
  Expansion e;
  e.kind = c.kind;
  e.body = c.body;
  e.params = c.params;
  e.items = c.items;
  e.count = c.kind == BlockKind::Rept ? c.count : c.items.size();
  if (c.kind != BlockKind::Rept && !c.items.empty()) e.args.assign(1, c.items[0]);
  e.context = sources_.add_context(ContextKind::Repeat, "", c.at);
  e.conditional_depth = conditionals_.size();
  reader_.push_expansion(std::move(e));
}

void Assembler::call_macro(const MacroDef& m, size_t pos) {
  if (reader_.expansion_depth() >= kMaxMacroDepth) {
    statement_error("macros nested more than " + std::to_string(kMaxMacroDepth) + " deep: " + quoted(m.name) +
                    " calls itself without end?");
    return;
  }
  Expansion e;
  e.kind = BlockKind::Macro;
  e.body = m.body;
  e.params = m.params;
  e.args = split_arguments(rest_text(pos));
  for (std::string& a : e.args) {
    if (a.empty() || a[0] != '%') continue;
    std::vector<LexError> lex;
    const std::vector<Token> toks = tokenize(std::string_view(a).substr(1), 1, radix_, lex);
    size_t p = 0;
    Expr ex;
    ExprError err;
    if (!lex.empty() || !parse_expression(toks, p, ex, err) || toks[p].kind != TokenKind::End) {
      statement_error("%" + a.substr(1) + ": not a value");
      continue;
    }
    const Value v = evaluate(ex, *this);
    a = to_radix(v.offset, radix_);
  }
  e.context = sources_.add_context(ContextKind::Macro, m.name, at_column(op_column_));
  e.conditional_depth = conditionals_.size();
  reader_.push_expansion(std::move(e));
}

// ---- symbols ----

void Assembler::define_symbol(const Token& name, const Value& v, SymbolKind kind) {
  if (is_operator_word(upper(name.text)) || is_register_name(dialect_, upper(name.text))) {
    diag_.error(at_column(name.column), quoted(name.text) + " is a reserved word and cannot be a symbol");
    return;
  }
  Symbol& s = symbols_.get(name.text);
  const Position at = at_column(name.column);
  if (s.kind == SymbolKind::External || s.kind == SymbolKind::Common) {
    diag_.error(at, quoted(name.text) +
                        (s.kind == SymbolKind::External ? " is declared external" : " names a common block") +
                        " and cannot be defined here");
    return;
  }
  const bool redefinable = kind == SymbolKind::Variable && (s.kind == SymbolKind::Variable || s.defined_pass != pass_);
  if (s.defined_pass == pass_ && !redefinable) {
    diag_.error(at, quoted(name.text) + " is already defined" +
                        (s.declared.line > 0 ? " (at line " + std::to_string(s.declared.line) + ")" : ""));
    return;
  }
  s.kind = kind;
  s.value = v;
  s.defined_pass = pass_;
  s.declared = at;
  if (!s.spelled) {
    s.name = std::string(name.text);
    s.spelled = true;
  }
}

void Assembler::define_label(const Token& name, bool make_public) {
  list_location();
  define_symbol(name, current_location(), SymbolKind::Label);
  if (make_public) symbols_.get(name.text).is_public = true;
}

// A value relative to an external symbol or a common block names it: in pass
// 1 by its entry in the symbol table (records are not numbered yet), in pass
// 2 by its record.
uint16_t Assembler::symbol_reference(size_t index) const {
  if (pass_ == 1) return static_cast<uint16_t>(index);
  const int record = symbols_.all()[index].record;
  return record < 0 ? 0 : static_cast<uint16_t>(record);
}

void Assembler::assign_records() {
  int next = 0;
  record_marks_.clear();
  for (Symbol& s : symbols_.all()) {
    s.record = -1;
    const bool global = s.kind == SymbolKind::External || s.kind == SymbolKind::Common || s.is_public;
    if (!global) continue;
    s.record = next++;
    record_marks_.push_back(s.kind == SymbolKind::Common ? '!' : s.kind == SymbolKind::External ? '*' : ' ');
  }
  // The values pass 1 left, as a forward reference in pass 2 sees them
  // (a label in a common block, a name equated to an external), now name
  // their records.
  for (Symbol& s : symbols_.all()) {
    if ((s.kind != SymbolKind::Label && s.kind != SymbolKind::Variable) || s.value.base != Base::Symbol) continue;
    const size_t index = s.value.symbol;
    const int record = index < symbols_.all().size() ? symbols_.all()[index].record : -1;
    s.value.symbol = record < 0 ? 0 : static_cast<uint16_t>(record);
  }
}

void Assembler::check_records() {
  std::unordered_map<std::string, const Symbol*> cut_names;
  for (const Symbol& s : symbols_.all()) {
    if (s.record < 0) continue;
    if (s.is_public && s.kind != SymbolKind::External && s.kind != SymbolKind::Common) {
      if (s.kind == SymbolKind::Undefined) {
        diag_.error(s.declared, "public symbol " + quoted(s.name) + " is never defined");
      } else if (public_symbol_type(s.value, s.is_weak) == 0) {
        diag_.error(s.declared, quoted(s.name) + (s.is_weak ? " is weak, so its value must be absolute"
                                                            : " cannot be public: its value is neither absolute nor "
                                                              "an address in this module's code, data or "
                                                              "uninitialised data"));
      }
    } else if (s.is_public) {
      diag_.error(s.declared, quoted(s.name) + " is external or a common block and cannot also be public");
    }
    const std::string cut = s.name.substr(0, 8);
    const auto [it, added] = cut_names.try_emplace(cut, &s);
    if (!added)
      diag_.warning(s.declared, quoted(s.name) + " and " + quoted(it->second->name) +
                                    " are one name to the linker: both are cut to " + quoted(cut));
  }
}

std::vector<ListSymbol> Assembler::listed_symbols() {
  std::vector<ListSymbol> out;
  for (const Symbol& s : symbols_.all()) {
    ListSymbol l{s.name, s.value.offset, mark_of(s.value), ""};
    switch (s.kind) {
      case SymbolKind::Undefined: l.attributes = "undefined"; break;
      case SymbolKind::Label: break;
      case SymbolKind::Variable: l.attributes = "variable"; break;
      case SymbolKind::External: l = ListSymbol{s.name, s.size, '*', "external"}; break;
      case SymbolKind::Common: l = ListSymbol{s.name, s.size, '!', "common block (size)"}; break;
    }
    if (s.is_public) l.attributes += l.attributes.empty() ? "public" : ", public";
    if (s.is_weak) l.attributes += ", weak";
    out.push_back(std::move(l));
  }
  std::sort(out.begin(), out.end(),
            [](const ListSymbol& a, const ListSymbol& b) { return upper(a.name) < upper(b.name); });
  return out;
}

// ---- instructions ----

bool Assembler::parse_expr_at(size_t& pos, int& handle) {
  Expr e;
  ExprError err;
  if (!parse_expression(stmt_.tokens, pos, e, err)) {
    diag_.error(at_column(err.column), err.message);
    return false;
  }
  declare_marked_externals(e);
  stmt_.exprs.push_back(std::move(e));
  handle = static_cast<int>(stmt_.exprs.size() - 1);
  return true;
}

bool Assembler::parse_value(size_t& pos, Value& v) {
  int handle = -1;
  if (!parse_expr_at(pos, handle)) return false;
  v = eval(handle);
  return true;
}

bool Assembler::expect_end(size_t pos) {
  const Token& t = stmt_.tokens[pos];
  if (t.kind == TokenKind::End) return true;
  diag_.error(at_column(t.column), "unexpected " + quoted(t.text));
  return false;
}

bool Assembler::require_known(const Value& v, int column, const char* what) {
  if (v.known && v.is_absolute()) return true;
  diag_.error_always(at_column(column),
                     std::string(what) + (v.known ? " must be a constant" : " must not use a name defined further on"));
  return false;
}

std::vector<Operand> Assembler::parse_operands(size_t pos) {
  const std::vector<Token>& t = stmt_.tokens;
  std::vector<Operand> ops;
  if (t[pos].kind == TokenKind::End) return ops;
  for (;;) {
    // The operand's extent: up to a comma outside parentheses.
    size_t end = pos;
    int depth = 0;
    while (t[end].kind != TokenKind::End && !(depth == 0 && t[end].is(","))) {
      if (t[end].is("(")) ++depth;
      if (t[end].is(")")) --depth;
      ++end;
    }
    if (end == pos) {
      diag_.error(at_column(t[pos].column), "operand expected");
      return {};
    }
    Operand op;
    const size_t from = static_cast<size_t>(t[pos].text.data() - stmt_.text.data());
    const size_t to =
        end > pos ? static_cast<size_t>(t[end - 1].text.data() + t[end - 1].text.size() - stmt_.text.data()) : from;
    op.text = std::string(stmt_.text.substr(from, to - from));
    const auto reg = [&](size_t i) {
      return t[i].kind == TokenKind::Name && !t[i + 1].is("##") && is_register_name(dialect_, upper(t[i].text));
    };
    size_t inner = pos, inner_end = end;
    if (t[pos].is("(")) {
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
    if (inner_end > inner && reg(inner) && (inner_end == inner + 1 || t[inner + 1].is("+") || t[inner + 1].is("-"))) {
      op.reg = upper(t[inner].text);
      if (inner_end > inner + 1) {
        size_t p = inner + 1;
        if (!parse_expr_at(p, op.expr)) return {};
        if (p != inner_end) {
          diag_.error(at_column(t[p].column), "unexpected " + quoted(t[p].text));
          return {};
        }
        op.has_expr = true;
      }
    } else {
      size_t p = inner;
      if (inner_end == inner) {
        diag_.error(at_column(t[inner].column), "operand expected");
        return {};
      }
      if (!parse_expr_at(p, op.expr)) return {};
      if (p != inner_end) {
        diag_.error(at_column(t[p].column), "unexpected " + quoted(t[p].text));
        return {};
      }
      op.has_expr = true;
    }
    ops.push_back(std::move(op));
    if (t[end].kind == TokenKind::End) return ops;
    pos = end + 1;
  }
}

void Assembler::instruction(const std::string& mnemonic, size_t pos) {
  const bool known = is_mnemonic(dialect_, mnemonic);
  if (!known) {
    const Dialect other = dialect_ == Dialect::I8080 ? Dialect::Z80 : Dialect::I8080;
    if (is_mnemonic(other, mnemonic)) {
      statement_error(dialect_ == Dialect::I8080
                          ? quoted(mnemonic) + " is a Z80 instruction; this source is in 8080 mode (.Z80 switches)"
                          : quoted(mnemonic) + " is an 8080 mnemonic; this source is in Z80 mode (.8080 switches)");
    } else {
      statement_error("unknown instruction " + quoted(mnemonic));
    }
    return;
  }
  const std::vector<Operand> ops = parse_operands(pos);
  if (ops.empty() && stmt_.tokens[pos].kind != TokenKind::End) return;  // reported
  const Encoded r =
      dialect_ == Dialect::I8080 ? encode_8080(mnemonic, ops, emitter_) : encode_z80(mnemonic, ops, emitter_);
  if (r == Encoded::NotInstruction) statement_error("unknown instruction " + quoted(mnemonic));
}

// ---- directives ----

void Assembler::directive(Directive d, size_t pos, const Token* name) {
  const std::vector<Token>& t = stmt_.tokens;
  if (is_conditional(d)) return conditional(d, pos);
  switch (d) {
    case Directive::Equ:
    case Directive::Set: {
      if (!name) return statement_error("this directive needs a name before it");
      Value v;
      if (!parse_value(pos, v) || !expect_end(pos)) return;
      if (listing_) listing_->location(v.offset, mark_of(v));
      listed_location_ = true;
      return define_symbol(*name, v, d == Directive::Equ ? SymbolKind::Label : SymbolKind::Variable);
    }
    case Directive::Macro: {
      std::string macro_name = name ? std::string(name->text) : "";
      if (!name) {
        if (t[pos].kind != TokenKind::Name) return statement_error("MACRO needs a name");
        macro_name = std::string(t[pos++].text);
        if (t[pos].is(",")) ++pos;
      }
      std::vector<std::string> params;
      while (t[pos].kind == TokenKind::Name) {
        params.push_back(upper(t[pos++].text));
        if (!t[pos].is(",")) break;
        ++pos;
      }
      expect_end(pos);
      return start_collecting(BlockKind::Macro, macro_name, params);
    }
    case Directive::Rept: {
      Value v;
      size_t count = 0;
      if (parse_value(pos, v) && expect_end(pos) && require_known(v, t[pos > 0 ? pos - 1 : 0].column, "the REPT count"))
        count = v.offset;
      start_collecting(BlockKind::Rept, "", {});
      collecting_->count = count;
      return;
    }
    case Directive::Irp: return define_irp(pos, false);
    case Directive::Irpc: return define_irp(pos, true);
    case Directive::Endm: return statement_error("ENDM without MACRO or REPT");
    case Directive::Exitm:
      if (reader_.expansion_depth() == 0) return statement_error("EXITM outside a macro");
      exiting_macro_ = true;
      reader_.exit_macro();
      exiting_macro_ = false;
      return;
    case Directive::Local: {
      Expansion* e = reader_.innermost_expansion();
      if (!e) return statement_error("LOCAL outside a macro");
      while (t[pos].kind == TokenKind::Name) {
        char unique[16];
        std::snprintf(unique, sizeof unique, "??%04X", static_cast<unsigned>(local_counter_++ & 0xFFFF));
        e->locals.emplace_back(upper(t[pos++].text), unique);
        if (!t[pos].is(",")) break;
        ++pos;
      }
      expect_end(pos);
      return;
    }
    case Directive::Cseg: return select_segment(0, pos);
    case Directive::Dseg: return select_segment(1, pos);
    case Directive::Useg: return select_segment(2, pos);
    case Directive::Aseg: return select_segment(kAbsoluteSegment, pos);
    case Directive::Phase: return start_phase(pos);
    case Directive::Dephase: return end_phase(pos);
    case Directive::Comment: return;  // taken by the line before its statements
    case Directive::Cref:
      if (pass_ == 2)
        diag_.warning(at_column(op_column_),
                      "no cross-reference listing is made: " + upper(t[pos - 1].text) + " is ignored");
      return;
    case Directive::Tfcond: list_false_ = !list_false_; return;
    case Directive::Common: return select_common(pos);
    case Directive::Org: return origin(pos);
    case Directive::Db: return data_bytes(pos, false);
    case Directive::Dc: return data_bytes(pos, true);
    case Directive::Dw: return data_words(pos);
    case Directive::Ds: return reserve(pos);
    case Directive::Public: return declare_public(pos, false);
    case Directive::Weak: return declare_public(pos, true);
    case Directive::Extrn: return declare_external(pos);
    case Directive::Name: return set_module_name(pos);
    case Directive::End: return end_statement(pos);
    case Directive::Include: return include_file(pos, false);
    case Directive::Maclib: return include_file(pos, true);
    case Directive::Dialect8080: dialect_ = Dialect::I8080; return;
    case Directive::DialectZ80: dialect_ = Dialect::Z80; return;
    case Directive::Radix: {
      // The radix is always written in decimal.
      const Token& n = t[pos];
      uint32_t r = 0;
      std::string err;
      if (n.kind != TokenKind::Number || !parse_number(n.text, 10, r, err) || r < 2 || r > 16)
        return statement_error(".RADIX needs a number from 2 to 16");
      radix_ = static_cast<int>(r);
      return;
    }
    case Directive::Title:
    case Directive::Subttl:
      if (listing_) {
        std::string text(rest_text(pos));
        if (text.size() >= 2 && (text[0] == '\'' || text[0] == '"') && text.back() == text[0])
          text = text.substr(1, text.size() - 2);
        d == Directive::Title ? listing_->set_title(text) : listing_->set_subtitle(text);
      }
      return;
    case Directive::Page:
      if (listing_ && pass_ == 2) listing_->new_page();
      return;
    case Directive::List: list_on_ = true; return;
    case Directive::Xlist: list_on_ = false; return;
    case Directive::Sfcond: list_false_ = false; return;
    case Directive::Lfcond: list_false_ = true; return;
    case Directive::Lall: list_expansions_ = true; return;
    case Directive::Sall: list_expansions_ = false; return;
    case Directive::Printx: return print_message(pos);
    case Directive::UserError: return statement_error(std::string(rest_text(pos)));
    case Directive::Request:
      diag_.warning(at_column(op_column_),
                    ".REQUEST is not recorded in the object module: name the libraries to the linker");
      return;
    default: return;
  }
}

void Assembler::conditional(Directive d, size_t pos) {
  const std::vector<Token>& t = stmt_.tokens;
  const bool parent = active();
  if (d == Directive::Else) {
    if (conditionals_.empty()) return statement_error("ELSE without IF");
    Conditional& c = conditionals_.back();
    if (c.else_seen) return statement_error("a second ELSE for one IF");
    c.else_seen = true;
    c.active = c.parent_active && !c.taken;
    c.taken = true;
    return;
  }
  if (d == Directive::Endif) {
    if (conditionals_.empty()) return statement_error("ENDIF without IF");
    conditionals_.pop_back();
    return;
  }
  bool truth = false;
  if (parent) {
    switch (d) {
      case Directive::If:
      case Directive::Iff: {
        Value v;
        if (parse_value(pos, v) && expect_end(pos) && require_known(v, stmt_.exprs.back().column, "an IF condition"))
          truth = v.offset != 0;
        if (d == Directive::Iff) truth = !truth;
        break;
      }
      case Directive::If1: truth = pass_ == 1; break;
      case Directive::If2: truth = pass_ == 2; break;
      case Directive::Ifdef:
      case Directive::Ifndef: {
        if (t[pos].kind != TokenKind::Name) {
          statement_error("IFDEF needs a name");
          break;
        }
        const Symbol* s = symbols_.find(t[pos].text);
        truth = s && s->kind != SymbolKind::Undefined &&
                (s->kind == SymbolKind::External || s->kind == SymbolKind::Common || s->defined_pass == pass_);
        if (d == Directive::Ifndef) truth = !truth;
        break;
      }
      case Directive::Ifb:
      case Directive::Ifnb: {
        const std::vector<std::string> args = split_arguments(rest_text(pos));
        truth = args.empty() || args[0].empty();
        if (d == Directive::Ifnb) truth = !truth;
        break;
      }
      case Directive::Ifidn:
      case Directive::Ifdif: {
        const std::vector<std::string> args = split_arguments(rest_text(pos));
        truth = args.size() == 2 && upper(args[0]) == upper(args[1]);
        if (d == Directive::Ifdif) truth = !truth;
        break;
      }
      default: break;
    }
  }
  conditionals_.push_back(Conditional{parent, parent && truth, parent && truth, false, at_column(op_column_)});
}

void Assembler::data_bytes(size_t pos, bool last_char_high) {
  const std::vector<Token>& t = stmt_.tokens;
  if (t[pos].kind == TokenKind::End) return statement_error("DB needs a value");
  for (;;) {
    if (t[pos].kind == TokenKind::String && (t[pos + 1].is(",") || t[pos + 1].kind == TokenKind::End)) {
      const std::string& s = t[pos].str;
      for (size_t i = 0; i < s.size(); ++i) {
        const bool high = last_char_high && i + 1 == s.size();
        emit_literal(static_cast<uint8_t>(s[i] | (high ? 0x80 : 0)));
      }
      ++pos;
    } else {
      const int column = t[pos].column;
      if (pass_ == 1) {
        // Only the size counts: skip the expression.
        int handle = -1;
        if (!parse_expr_at(pos, handle)) return;
        emit_literal(0);
      } else {
        Value v;
        if (!parse_value(pos, v)) return;
        emit_byte(v, column);
      }
    }
    if (t[pos].kind == TokenKind::End) return;
    if (!t[pos].is(",")) return void(expect_end(pos));
    ++pos;
  }
}

void Assembler::data_words(size_t pos) {
  const std::vector<Token>& t = stmt_.tokens;
  if (t[pos].kind == TokenKind::End) return statement_error("DW needs a value");
  for (;;) {
    if (pass_ == 1) {
      int handle = -1;
      if (!parse_expr_at(pos, handle)) return;
      emit_word(Value{});
    } else {
      Value v;
      if (!parse_value(pos, v)) return;
      emit_word(v);
    }
    if (t[pos].kind == TokenKind::End) return;
    if (!t[pos].is(",")) return void(expect_end(pos));
    ++pos;
  }
}

void Assembler::reserve(size_t pos) {
  const std::vector<Token>& t = stmt_.tokens;
  Value n;
  const int column = t[pos].column;
  if (!parse_value(pos, n) || !require_known(n, column, "the size of DS")) return;
  list_location();
  if (t[pos].is(",")) {
    ++pos;
    Value fill;
    const int fill_column = t[pos].column;
    if (!parse_value(pos, fill) || !expect_end(pos)) return;
    if (!fill.known) fill = Value::absolute(0);
    for (uint32_t i = 0; i < n.offset; ++i) {
      if (pass_ == 2)
        emit_byte(fill, fill_column);
      else
        emit_literal(0);
      if (seg().pc >= kSegmentLimit) break;
    }
    return;
  }
  if (!expect_end(pos)) return;
  advance(n.offset, false);
}

void Assembler::origin(size_t pos) {
  Value v;
  const int column = stmt_.tokens[pos].column;
  if (!parse_value(pos, v) || !expect_end(pos)) return;
  if (phase_ && phase_->segment == current_)
    return error_at(column, "ORG inside .PHASE: end the phase with .DEPHASE first");
  if (!segment_named_ && current_ == 0 && segments_[0].size == 0) {
    // A source that sets its origin before naming a segment is written for
    // fixed addresses, as every source of the 8080 system assemblers is.
    current_ = kAbsoluteSegment;
    segment_named_ = true;
    statement_pc_ = seg().pc;
  }
  const Value here = location();
  if (!v.known) return void(require_known(v, column, "ORG"));
  if (!v.is_absolute() && (v.base != here.base || v.symbol != here.symbol))
    return error_at(column, "ORG needs an offset in the current segment");
  seg().pc = v.offset;
  seg().size = std::max(seg().size, seg().pc);
  listed_location_ = false;
  list_location();
}

void Assembler::declare_public(size_t pos, bool weak) {
  const std::vector<Token>& t = stmt_.tokens;
  for (;;) {
    if (t[pos].kind != TokenKind::Name) return statement_error("a name expected");
    Symbol& s = symbols_.get(t[pos].text);
    s.is_public = true;
    s.is_weak = s.is_weak || weak;
    if (s.kind == SymbolKind::Undefined) s.declared = at_column(t[pos].column);
    if (!s.spelled) {
      s.name = std::string(t[pos].text);
      s.spelled = true;
    }
    ++pos;
    if (t[pos].kind == TokenKind::End) return;
    if (!t[pos].is(",")) return void(expect_end(pos));
    ++pos;
  }
}

void Assembler::declare_external(size_t pos) {
  const std::vector<Token>& t = stmt_.tokens;
  for (;;) {
    if (t[pos].kind != TokenKind::Name) return statement_error("a name expected");
    const Token& name = t[pos++];
    uint16_t size = 0;
    if (t[pos].is("(")) {
      ++pos;
      Value v;
      const int column = t[pos].column;
      if (!parse_value(pos, v)) return;
      if (!t[pos].is(")")) return error_at(t[pos].column, "')' expected");
      ++pos;
      if (require_known(v, column, "the size of an external")) size = v.offset;
    }
    Symbol& s = symbols_.get(name.text);
    if (s.kind == SymbolKind::Label || s.kind == SymbolKind::Variable || s.kind == SymbolKind::Common) {
      error_at(name.column, quoted(name.text) + " is defined in this module and cannot be external");
    } else {
      s.kind = SymbolKind::External;
      s.size = std::max(s.size, size);
      s.declared = at_column(name.column);
      if (!s.spelled) {
        s.name = std::string(name.text);
        s.spelled = true;
      }
    }
    if (t[pos].kind == TokenKind::End) return;
    if (!t[pos].is(",")) return void(expect_end(pos));
    ++pos;
  }
}

void Assembler::select_common(size_t pos) {
  const std::vector<Token>& t = stmt_.tokens;
  std::string name = "$BLANK";
  int column = op_column_;
  if (!t[pos].is("/")) return statement_error("COMMON /name/ expected");
  ++pos;
  if (t[pos].kind == TokenKind::Name) {
    name = std::string(t[pos].text);
    column = t[pos].column;
    ++pos;
  }
  if (!t[pos].is("/")) return statement_error("COMMON /name/ expected");
  if (!expect_end(pos + 1)) return;
  Symbol& s = symbols_.get(name);
  if (s.kind != SymbolKind::Undefined && s.kind != SymbolKind::Common)
    return error_at(column, quoted(name) + " is already a symbol of another kind and cannot name a common block");
  if (s.kind == SymbolKind::Undefined) {
    s.kind = SymbolKind::Common;
    s.declared = at_column(column);
    s.spelled = true;
    s.name = name;
  }
  const size_t index = static_cast<size_t>(&s - symbols_.all().data());
  segment_named_ = true;
  for (size_t i = kFirstCommon; i < segments_.size(); ++i) {
    if (segments_[i].symbol == index) {
      current_ = i;
      segments_[i].pc = 0;
      return;
    }
  }
  segments_.push_back(Segment{SegmentKind::Common, index});
  current_ = segments_.size() - 1;
}

void Assembler::include_file(size_t pos, bool maclib) {
  std::string name(rest_text(pos));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  if (name.size() >= 2 && (name[0] == '\'' || name[0] == '"') && name.back() == name[0])
    name = name.substr(1, name.size() - 2);
  if (name.empty()) return statement_error(maclib ? "MACLIB needs a name" : "INCLUDE needs a file name");
  if (maclib && name.find('.') == std::string::npos) name += ".LIB";
  const std::string path = find_include(name, sources_.file(stmt_.at.file).path, opt_.include_dirs);
  const int file = path.empty() ? -1 : sources_.load(path);
  if (file < 0) return diag_.error(at_column(op_column_), "cannot open include file " + quoted(name));
  if (sources_.file(file).binary)
    return statement_error(quoted(path) + " is not assembly source: it holds binary data");
  if (reader_.file_open(file)) return statement_error(quoted(path) + " includes itself");
  if (reader_.include_depth() >= kMaxIncludeDepth)
    return statement_error("includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep");
  reader_.push_file(file, sources_.add_context(ContextKind::Include, "", at_column(op_column_)), conditionals_.size());
}

void Assembler::set_module_name(size_t pos) {
  const std::vector<Token>& t = stmt_.tokens;
  const bool paren = t[pos].is("(");
  if (paren) ++pos;
  const Token& n = t[pos];
  std::string name;
  if (n.kind == TokenKind::Name)
    name = std::string(n.text);
  else if (n.kind == TokenKind::String)
    name = n.str;
  else
    return statement_error("NAME needs a module name");
  ++pos;
  if (paren) {
    if (!t[pos].is(")")) return error_at(t[pos].column, "')' expected");
    ++pos;
  }
  if (!expect_end(pos)) return;
  if (name.empty()) return error_at(n.column, "the module name is empty");
  if (name.size() > 8)
    diag_.warning(at_column(n.column), "module name " + quoted(name) + " is cut to " + quoted(name.substr(0, 8)));
  module_name_ = name.substr(0, 8);
}

void Assembler::end_statement(size_t pos) {
  if (stmt_.tokens[pos].kind != TokenKind::End) {
    Value v;
    entry_column_ = stmt_.tokens[pos].column;
    if (!parse_value(pos, v) || !expect_end(pos)) return;
    if (v.base == Base::Linker && pass_ == 2)
      error_at(entry_column_, "the start address must be an address or a constant");
    else
      entry_ = v;
  }
  for (const Conditional& c : conditionals_) diag_.error(c.at, "IF without ENDIF before END");
  conditionals_.clear();
  reader_.stop();
}

void Assembler::define_irp(size_t pos, bool by_character) {
  const std::vector<Token>& t = stmt_.tokens;
  if (t[pos].kind != TokenKind::Name || !t[pos + 1].is(","))
    return statement_error(by_character ? "IRPC name,text expected" : "IRP name,<list> expected");
  const std::string param = upper(t[pos].text);
  std::string_view list = rest_text(pos + 2);
  std::vector<std::string> items;
  if (by_character) {
    std::vector<std::string> args = split_arguments(list);
    std::string text = args.empty() ? "" : args[0];
    if (text.size() >= 2 && (text[0] == '\'' || text[0] == '"') && text.back() == text[0])
      text = text.substr(1, text.size() - 2);
    for (const char c : text) items.emplace_back(1, c);
  } else {
    // IRP x,<a,b,c>: the list in angle brackets, or the rest of the line.
    std::vector<std::string> args = split_arguments(list);
    const bool bracketed = !list.empty() && list[0] == '<';
    items = bracketed && args.size() == 1 ? split_arguments(args[0]) : args;
  }
  start_collecting(by_character ? BlockKind::Irpc : BlockKind::Irp, "", {param});
  collecting_->items = std::move(items);
}

// ---- fixed addresses, comment blocks, messages ----

void Assembler::select_segment(size_t index, size_t pos) {
  if (phase_ && index != current_) {
    diag_.warning(at_column(op_column_), "a segment change ends .PHASE");
    phase_.reset();
  }
  current_ = index;
  segment_named_ = true;
  expect_end(pos);
}

void Assembler::start_phase(size_t pos) {
  Value v;
  const int column = stmt_.tokens[pos].column;
  if (!parse_value(pos, v) || !expect_end(pos) || !require_known(v, column, "the .PHASE address")) return;
  if (phase_) diag_.warning(at_column(op_column_), ".PHASE inside .PHASE: the new address counts from here");
  phase_ = Phase{v.offset, seg().pc, current_};
}

void Assembler::end_phase(size_t pos) {
  if (!phase_) return statement_error(".DEPHASE without .PHASE");
  phase_.reset();
  expect_end(pos);
}

// Lines of a .COMMENT block, and the line that opens one: the first
// character after .COMMENT closes the block wherever it stands again, and
// the rest of that line is comment too.
bool Assembler::comment_block_line(std::string_view text) {
  if (comment_delimiter_) {
    if (text.find(comment_delimiter_) != std::string_view::npos) comment_delimiter_ = 0;
    return true;
  }
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos || !equals_upper(text.substr(i, 8), ".COMMENT")) return false;
  if (i + 8 < text.size() && is_name_char(text[i + 8])) return false;
  i = text.find_first_not_of(" \t", i + 8);
  stmt_.at.column = 1;
  if (i == std::string_view::npos) {
    diag_.error(stmt_.at, ".COMMENT needs a delimiter: the character that ends the block");
    return true;
  }
  if (text.find(text[i], i + 1) == std::string_view::npos) {
    comment_delimiter_ = text[i];
    comment_at_ = stmt_.at;
  }
  return true;
}

// A control line of the 8080 system assemblers: `$` in column one, then +, -
// or * and a word. Only the macro-listing control means anything here.
bool Assembler::listing_control_line(std::string_view text) {
  if (text.size() < 3 || text[0] != '$' || (text[1] != '+' && text[1] != '-' && text[1] != '*')) return false;
  size_t end = 2;
  while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
  const std::string word = upper(text.substr(2, end - 2));
  if (word.empty()) return false;
  if (word == "MACRO" || word == "M") {
    list_expansions_ = text[1] != '-';
  } else if (pass_ == 2) {
    Position p = stmt_.at;
    p.column = 1;
    diag_.warning(p, "control line $" + std::string(1, text[1]) + word + " is not honoured");
  }
  return true;
}

// .PRINTX: the first character after it delimits the message.
void Assembler::print_message(size_t pos) {
  if (pass_ != 2) return;
  std::string_view text = rest_text(pos);
  if (!text.empty()) {
    const size_t close = text.find(text[0], 1);
    text = close == std::string_view::npos ? text.substr(1) : text.substr(1, close - 1);
  }
  std::fprintf(stderr, "%s\n", std::string(text).c_str());
}

// The object format has one code segment: absolute code fills it, so a
// module cannot hold relocatable code as well.
void Assembler::check_absolute_code() {
  if (!absolute_.has_bytes() || segments_[0].size == 0) return;
  diag_.error(Position{main_file_, 0, 0, -1},
              "this module has both absolute code (ASEG) and relocatable code (CSEG), but an object module holds "
              "one code segment: put them in separate modules");
}

uint32_t Assembler::code_segment_size() const {
  if (!absolute_.has_bytes()) return segments_[0].size;
  return absolute_.code_size(segments_[kAbsoluteSegment].size);
}

}  // namespace

AssemblyResult assemble(const Options& options) { return Assembler(options).run(); }

}  // namespace zlas
