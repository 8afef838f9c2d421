// The two passes over SDCC's assembly: statements, directives, instructions,
// the layout between the passes and the module written after them.
#include "asm/asxxxx_assembler.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

#include "asm/asxxxx_areas.h"
#include "asm/asxxxx_lexer.h"
#include "asm/asxxxx_operands.h"
#include "asm/diagnostics.h"
#include "asm/emission.h"
#include "asm/field_rules.h"
#include "asm/line_reader.h"
#include "asm/listing.h"
#include "asm/object_output.h"
#include "asm/source.h"
#include "objfmt/long_names.h"
#include "z80link/version.h"

namespace zlas {

namespace {

// The offset just past the last one an area can use. A location may equal it, meaning the area is
// exactly full; advance() reports the step beyond it, and add_field() keeps nothing that would
// start there or later.
constexpr uint32_t kAreaLimit = 0x10000;

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// What pass 2 emits into an area, kept until the layout's order writes it.
struct Emitted {
  // Literal is a byte settled during pass 2 and is read from literal. The other three carry value
  // to the object writer, because their bytes still depend on something beyond this module's own
  // constants; Branch is used when relative_jump() could not work out the distance.
  enum Kind : uint8_t { Literal, Word, Byte, Branch } kind;
  uint32_t offset;
  uint8_t literal;
  Value value;
  int line = 0;  // of the statement that made it, for a fault the writer finds
};

// Lives through both passes. run_pass() resets pc and seen_this_pass, while the size reached in
// pass 1 and the base set by between_passes() stay, as pass 2 computes addresses from that base.
struct AreaState {
  Area area;
  // An offset from the area's start, without the base, so the two passes can compare it directly.
  // In an (ABS) area the base stays 0 and this is the address itself.
  uint32_t pc = 0;
  bool seen_this_pass = false;
  std::vector<Emitted> fields;  // pass 2
};

enum class SymKind : uint8_t { Undefined, Label, Equate };

// One entry per name, or per name and scope for a temporary label. It is created at the first
// mention, whether that is a use, a .globl or a definition, and stays Undefined until a definition
// is met.
struct Sym {
  std::string name;
  SymKind kind = SymKind::Undefined;
  bool global = false;  // .globl, or a label written name::
  bool temporary = false;
  size_t area = 0;  // Label: its area
  uint32_t offset = 0;
  Value value;  // Equate
  // The last pass that defined the symbol, 0 if none did. Meeting a second definition with the
  // same pass number is how duplicates are told from pass 2 repeating the definition of pass 1.
  int defined_pass = 0;
  Position declared;
  // The symbol's position among the object's symbol records, or -1 when it gets none. Fields that
  // refer to an external name carry this number, so it has to match the order in which
  // write_module() adds the symbols.
  int record = -1;
  std::string stored;  // the name in the format
};

// The mnemonics whose value operands are data, written #n.
bool takes_immediates(std::string_view m) {
  for (const char* w : {"LD", "ADD", "ADC", "SUB", "SBC", "AND", "OR", "XOR", "CP"})
    if (m == w) return true;
  return false;
}

bool jumps(std::string_view m) { return m == "JP" || m == "JR" || m == "CALL" || m == "DJNZ"; }

class AsxAssembler;

// Takes what encode_z80() produces and hands it to the emission of the current pass. The encoder
// therefore runs the same way in both passes, and only the receiver decides whether bytes are
// counted or kept.
class AsxEmitter final : public Emitter {
 public:
  explicit AsxEmitter(AsxAssembler& a) : a_(a) {}
  void byte(uint8_t b) override;
  void imm8(const Operand& op) override;
  void imm16(const Operand& op) override;
  void disp8(const Operand& op) override;
  void rel8(const Operand& op) override;
  int32_t constant(const Operand& op) override;
  void error(const std::string& message) override;

 private:
  AsxAssembler& a_;
};

// The first pass's emission: every byte and field moves its area's location
// on; the names a field uses are noted (those defined nowhere become
// externals), nothing is evaluated.
class AreaSizes final : public Emission {
 public:
  explicit AreaSizes(AsxAssembler& a) : a_(a) {}
  void literal(uint8_t) override;
  void field(Field kind, const Expr& e) override;
  void fill(uint32_t count, const Value&, int) override { reserve(count); }
  void reserve(uint32_t count) override;

 private:
  AsxAssembler& a_;
};

// The second pass's emission: every field evaluated and kept, with its
// offset, in its area (written out in the layout's order after the pass),
// and listed when a listing is made.
class AreaFields final : public Emission {
 public:
  explicit AreaFields(AsxAssembler& a) : a_(a) {}
  void literal(uint8_t b) override;
  void field(Field kind, const Expr& e) override;
  void fill(uint32_t count, const Value& v, int column) override;
  void reserve(uint32_t count) override;
  void source_line(const SourceLine& line) override;

 private:
  AsxAssembler& a_;
};

// run() reads the source twice through the same statement() code. Pass 1 finds each area's size
// and each label's offset with messages muted; between_passes() gives the areas their bases and
// numbers the symbol records; pass 2 evaluates the fields and keeps them per area; write_module()
// then sends them out in layout order. Both passes must move the locations by the same amounts,
// even for faulty statements, or labels would land elsewhere in pass 2.
class AsxAssembler final : public EvalEnv {
 public:
  explicit AsxAssembler(const Options& o) : opt_(o), diag_(sources_), emitter_(*this), sizes_(*this), fields_(*this) {}

  AssemblyResult run();

  // Evaluation.
  Value symbol_value(const ExprNode& node) override;
  // The location where the statement began, not the running one: in .dw ., . at offset 10h both
  // words give 10h plus the base, although the second is stored at 12h.
  Value location() override { return location_value(statement_pc_); }
  void error(int column, const std::string& message) override { diag_.error(at(column), message); }

  // Emission, from the emitter and the emissions.
  Emission& emission() { return *emit_; }
  // A handle indexes the expressions of the instruction parsed last, since ops_ is reused from
  // line to line. It must not be kept beyond that instruction.
  const Expr& expr_of(int handle) const { return ops_.exprs[static_cast<size_t>(handle)]; }
  Value eval(int handle) { return evaluate(expr_of(handle), *this); }
  void note_names(const Expr& e);
  void advance(uint32_t n);
  void list_line(int number, std::string_view text) {
    if (listing_) listing_->line(number, false, text);
  }
  void emit_literal(uint8_t b);
  void emit_word(const Value& v);
  void emit_byte(const Value& v, int column);
  void emit_displacement(const Value& v, int column);
  void emit_relative(const Value& target, int column);
  // Points at the statement's first token after its labels, for faults that have no better column
  // of their own.
  void statement_error(const std::string& message) { diag_.error(at(statement_column_), message); }

 private:
  Position at(int column) const { return Position{file_, line_, column, -1}; }
  AreaState& area() { return areas_[current_]; }
  Base base_of(AreaKind k) const;
  Value location_value(uint32_t pc);
  Sym& symbol(std::string_view name);
  std::string key_of(std::string_view name) const;

  void run_pass(int pass);
  void statement(const std::vector<Token>& t);
  void define_label(const Token& name, bool global);
  void define_equate(const Token& name, size_t pos, const std::vector<Token>& t);
  void directive(const std::vector<Token>& t, size_t pos);
  void instruction(const std::vector<Token>& t, size_t pos);
  void select_area(const std::vector<Token>& t, size_t pos);
  void data(const std::vector<Token>& t, size_t pos, bool words);
  void ascii(const std::vector<Token>& t, size_t pos);
  bool value_at(const std::vector<Token>& t, size_t& pos, Value& v);
  bool known_constant(const std::vector<Token>& t, size_t& pos, uint32_t& out, const char* what);
  bool expect_end(const std::vector<Token>& t, size_t pos);
  bool check_bytes_allowed();
  void add_field(Emitted f);

  void between_passes();
  void check_symbols();
  void write_module(AssemblyResult& result);
  std::vector<ListSymbol> listed_symbols();

  // A reference, so the caller's options must outlive the assembler. assemble_asxxxx() ensures
  // this by running a temporary to its end within the call.
  const Options& opt_;
  SourceSet sources_;
  // Constructed from sources_, which is why it is declared after it.
  Diagnostics diag_;
  AsxEmitter emitter_;
  int file_ = -1;
  int line_ = 0;
  int statement_column_ = 1;
  uint32_t statement_pc_ = 0;
  int pass_ = 0;

  std::vector<AreaState> areas_;
  std::unordered_map<std::string, size_t> area_index_;
  // An index rather than a pointer, because select_area() may grow areas_ and move its elements.
  size_t current_ = 0;
  SegmentSizes layout_;

  std::vector<Sym> symbols_;
  std::unordered_map<std::string, size_t> symbol_index_;
  uint32_t scope_ = 0;  // counts ordinary labels: the scope of temporary ones
  // The labels of _INITIALIZED and of _INITIALIZER in source order. They are gathered in pass 1
  // alone, as pass 2 would add each of them again, and between_passes() pairs them.
  std::vector<AreaLabel> variables_, values_;
  bool variables_hold_bytes_ = false;  // reported as such; no pairing is checked then
  std::string module_name_;
  bool module_named_ = false;
  AsxOperands ops_;
  std::unique_ptr<Listing> listing_;  // pass 2, when asked for
  AreaSizes sizes_;
  AreaFields fields_;
  Emission* emit_ = &sizes_;  // where this pass puts what statements make
};

// ---- the emitter ----

void AsxEmitter::byte(uint8_t b) { a_.emission().literal(b); }
// All three forms pass on the whole expression instead of a value, so pass 1 can size a field
// whose names are not defined yet.
void AsxEmitter::imm8(const Operand& op) { a_.emission().field(Field::Byte, a_.expr_of(op.expr)); }
void AsxEmitter::imm16(const Operand& op) { a_.emission().field(Field::Word, a_.expr_of(op.expr)); }
void AsxEmitter::rel8(const Operand& op) { a_.emission().field(Field::Relative, a_.expr_of(op.expr)); }

void AsxEmitter::disp8(const Operand& op) {
  // An index operand written without a displacement still has the byte in its encoding, so a zero
  // fills it and the instruction keeps its length.
  if (!op.has_expr) return a_.emission().literal(0);
  a_.emission().field(Field::Displacement, a_.expr_of(op.expr));
}

// ---- the two emissions ----

void AreaSizes::literal(uint8_t) { a_.advance(1); }
void AreaSizes::reserve(uint32_t count) { a_.advance(count); }

void AreaSizes::field(Field kind, const Expr& e) {
  // A name that is only used in a field would otherwise have no symbol entry when between_passes()
  // numbers the records, and pass 2 could not refer to it as an external.
  a_.note_names(e);
  a_.advance(field_size(kind));
}

void AreaFields::literal(uint8_t b) { a_.emit_literal(b); }
void AreaFields::reserve(uint32_t count) { a_.advance(count); }
void AreaFields::source_line(const SourceLine& line) { a_.list_line(line.at.line, line.text); }

void AreaFields::field(Field kind, const Expr& e) {
  const Value v = evaluate(e, a_);
  switch (kind) {
    case Field::Byte: return a_.emit_byte(v, e.column);
    case Field::Word: return a_.emit_word(v);
    case Field::Displacement: return a_.emit_displacement(v, e.column);
    case Field::Relative: return a_.emit_relative(v, e.column);
  }
}

void AreaFields::fill(uint32_t count, const Value& v, int column) {
  for (uint32_t i = 0; i < count; ++i) a_.emit_byte(v, column);
}

// For operands that become part of the encoding itself. An unknown value gives 0 without a
// message, which lets pass 1 go on past a name defined further down; a relocatable or external
// value is an error, and 0 stands in for it.
int32_t AsxEmitter::constant(const Operand& op) {
  if (!op.has_expr) return 0;
  const Value v = a_.eval(op.expr);
  if (!v.known) return 0;
  if (!v.is_absolute()) {
    a_.error(a_.expr_of(op.expr).column, "this operand must be a constant");
    return 0;
  }
  return v.offset;
}

void AsxEmitter::error(const std::string& message) { a_.statement_error(message); }

// ---- values ----

Base AsxAssembler::base_of(AreaKind k) const {
  switch (k) {
    case AreaKind::Code:
    case AreaKind::GsInit:
    case AreaKind::GsFinal: return Base::Code;
    case AreaKind::Udata: return Base::Udata;
    case AreaKind::Initialized:
    case AreaKind::Initializer: return Base::Data;
    case AreaKind::Absolute:
    case AreaKind::Unknown: break;
  }
  return Base::Absolute;
}

Value AsxAssembler::location_value(uint32_t pc) {
  const Area& a = area().area;
  Value v;
  v.base = base_of(a.kind);
  // The base is added in pass 2 alone, as the layout does not exist before. With an area base of
  // 120h, location 10h reads as 10h in pass 1 and as 130h in pass 2.
  v.offset = static_cast<uint16_t>((pass_ == 2 ? a.base : 0) + pc);
  return v;
}

// Adds the scope to a temporary label so that its name can be reused after the next ordinary
// label. After the module's first ordinary label 00101$ is stored as 00101$@1, and after the
// second as 00101$@2, which are separate symbols.
std::string AsxAssembler::key_of(std::string_view name) const {
  if (!is_temporary_label(name)) return std::string(name);
  return std::string(name) + "@" + std::to_string(scope_);
}

// Finds the symbol or creates it as Undefined. The reference points into symbols_, so it holds
// only until another name is added; evaluating an expression can do that.
Sym& AsxAssembler::symbol(std::string_view name) {
  const std::string key = key_of(name);
  const auto [it, added] = symbol_index_.try_emplace(key, symbols_.size());
  if (added) {
    Sym s;
    s.name = std::string(name);
    s.temporary = is_temporary_label(name);
    symbols_.push_back(std::move(s));
  }
  return symbols_[it->second];
}

// Gives a name's value as far as the current pass knows it. After reporting an error it returns an
// absolute 0, so the statement is still emitted at its full length.
Value AsxAssembler::symbol_value(const ExprNode& node) {
  Sym& s = symbol(node.name);
  switch (s.kind) {
    case SymKind::Label: {
      const AreaState& a = areas_[s.area];
      Value v;
      v.base = base_of(a.area.kind);
      v.offset = static_cast<uint16_t>((pass_ == 2 ? a.area.base : 0) + s.offset);
      return v;
    }
    case SymKind::Equate:
      // Before its line in the second pass an equate holds the first pass's
      // value, in which an address does not yet count its area's place.
      if (pass_ == 2 && (!s.value.known || (s.defined_pass != 2 && !s.value.is_absolute()))) {
        error(node.column, quoted(node.name) + " is used before its value is known");
        return Value::absolute(0);
      }
      return s.value;
    case SymKind::Undefined:
      // The definition may still follow, so pass 1 draws no conclusion. In pass 2 a name still
      // undefined is either external, with a record number, or a temporary label missing from its
      // scope.
      if (pass_ == 1) return Value::unknown();
      if (s.temporary || s.record < 0) {
        error(node.column, "temporary label " + quoted(node.name) + " is not defined between the labels around it");
        return Value::absolute(0);
      }
      Value v;
      v.base = Base::Symbol;
      v.symbol = static_cast<uint16_t>(s.record);
      return v;
  }
  return Value::absolute(0);
}

// ---- emission ----

// The listing's mark of a field with this value.
char mark_of(const Value& v) {
  switch (v.base) {
    case Base::Absolute: return ' ';
    case Base::Code: return '\'';
    case Base::Data: return '"';
    case Base::Udata: return '_';
    case Base::Symbol: return '*';
    case Base::Linker: return '#';
  }
  return ' ';
}

void AsxAssembler::note_names(const Expr& e) {
  for (const ExprNode& n : e.nodes)
    if (n.kind == ExprNode::Symbol) symbol(n.name);
}

// Moves the current area's location and raises its size to the highest point reached; .org can
// move the location back, so the size is not simply the last one. The 64K fault is reported at the
// step that crosses the limit: from FFFFh a word leads to 10001h and is reported, and the steps
// after it stay silent.
void AsxAssembler::advance(uint32_t n) {
  AreaState& a = area();
  const bool was_inside = a.pc <= kAreaLimit;
  a.pc += n;
  if (a.pc > a.area.size) a.area.size = a.pc;
  if (was_inside && a.pc > kAreaLimit) statement_error("area " + a.area.name + " grows past 64K");
}

// Whether the current area may hold bytes; reported once per statement.
bool AsxAssembler::check_bytes_allowed() {
  const Area& a = area().area;
  switch (a.kind) {
    case AreaKind::Code:
    case AreaKind::GsInit:
    case AreaKind::GsFinal:
    case AreaKind::Initializer: return true;
    case AreaKind::Udata:
      statement_error("area " + a.name + " holds uninitialised data: only .ds belongs there");
      return false;
    case AreaKind::Initialized:
      // Set in pass 1 too, where the message itself is muted, so between_passes() already knows to
      // skip the pairing. Otherwise the misplaced bytes would also show up as a mismatch of
      // variables and values.
      variables_hold_bytes_ = true;
      statement_error(
          "area _INITIALIZED only names its variables (labels and .ds); their bytes belong in _INITIALIZER");
      return false;
    case AreaKind::Absolute:
      statement_error("bytes at a fixed address (area " + a.name +
                      " (ABS)) cannot be carried by the object format: only labels and .ds belong there");
      return false;
    case AreaKind::Unknown: return false;  // the .area line was reported
  }
  return false;
}

// Lists a field and keeps it at the current location. It does not move the location: the caller
// must call advance() afterwards, with the field's size.
void AsxAssembler::add_field(Emitted f) {
  AreaState& a = area();
  if (listing_) {
    const Value here = location_value(a.pc);
    listing_->location(here.offset, mark_of(here));
    if (f.kind == Emitted::Literal)
      listing_->field(f.literal, 1, ' ');
    else
      listing_->field(static_cast<uint16_t>(f.kind == Emitted::Word ? f.value.offset : f.value.offset & 0xFF),
                      f.kind == Emitted::Word ? 2 : 1, mark_of(f.value));
  }
  // Past the limit an offset would no longer fit the 16 bits the writer gets. advance() has the
  // growth reported, so the field is dropped here without a message.
  if (a.pc >= kAreaLimit) return;
  f.offset = a.pc;
  f.line = line_;
  a.fields.push_back(std::move(f));
}

void AsxAssembler::emit_literal(uint8_t b) {
  add_field(Emitted{Emitted::Literal, 0, b, {}});
  advance(1);
}

void AsxAssembler::emit_word(const Value& v) {
  add_field(Emitted{Emitted::Word, 0, 0, v});
  advance(2);
}

// An absolute value is cut to its low byte and kept as a literal, so FFFEh is stored as FEh; any
// other value is left to the writer. After a fault the byte is emitted all the same, which keeps
// pass 2 in step with pass 1.
void AsxAssembler::emit_byte(const Value& v, int column) {
  if (const auto fault = byte_fault(v)) error(column, *fault);
  if (v.is_absolute())
    add_field(Emitted{Emitted::Literal, 0, static_cast<uint8_t>(v.offset & 0xFF), {}});
  else
    add_field(Emitted{Emitted::Byte, 0, 0, v});
  advance(1);
}

void AsxAssembler::emit_displacement(const Value& v, int column) {
  if (const auto fault = displacement_fault(v)) error(column, *fault);
  // A displacement is stored as a finished byte in either case and is not passed to the writer as
  // a value. A value that is not absolute leaves a zero here.
  emit_literal(v.is_absolute() ? static_cast<uint8_t>(v.offset & 0xFF) : 0);
}

void AsxAssembler::emit_relative(const Value& target, int column) {
  // The opcode has been emitted by now, so this location is that of the displacement byte: for a
  // JR at 0100h it is 0101h. statement_pc_ would be the address of the instruction instead.
  const RelativeJump j = relative_jump(target, location_value(area().pc));
  if (j.known) {
    if (j.fault) error(column, *j.fault);
    return emit_literal(j.displacement);
  }
  add_field(Emitted{Emitted::Branch, 0, 0, target});
  advance(1);
}

// ---- passes ----

AssemblyResult AsxAssembler::run() {
  AssemblyResult result;
  result.has_names = true;
  try {
    file_ = sources_.load(opt_.source);
    if (file_ < 0) {
      diag_.error("cannot open " + quoted(opt_.source));
    } else if (sources_.file(file_).binary) {
      diag_.error(Position{file_, 1, 1, -1}, "not assembly source: the file holds binary data");
    } else {
      module_name_ = base_name(opt_.source);
      run_pass(1);
      // Must come between the passes: pass 2 needs the area bases and the record numbers, and both
      // need the sizes and the full set of names from pass 1.
      between_passes();
      // Created after pass 1, so each line is listed once, with its final addresses. From here on
      // the messages go into the listing as well.
      if (opt_.want_listing) {
        listing_ = std::make_unique<Listing>(opt_.source, "zlas (z80link) " Z80LINK_VERSION);
        diag_.listener = [this](const std::string& text) { listing_->message(text); };
      }
      run_pass(2);
      check_symbols();
      // Writing relies on every field and symbol having passed the checks, so it is skipped after
      // any error, including those of between_passes().
      if (diag_.error_count() == 0) write_module(result);
    }
  } catch (const AssemblyAbort&) {
    result.object.clear();
  }
  if (listing_) {
    // Detached before the listing is finished, so that no later message is added to it.
    diag_.listener = nullptr;
    result.listing = listing_->finish(listed_symbols(), diag_.error_count(), diag_.warning_count());
  }
  result.errors = diag_.error_count();
  result.warnings = diag_.warning_count();
  // write_module() can report errors of its own after filling the result, so the object and the
  // names are dropped here once more. The listing is kept, as it shows the errors.
  if (result.errors > 0) {
    result.object.clear();
    result.names.clear();
  }
  return result;
}

// Starts a pass with the locations, the scope count and the current area as they were at the start
// of the first one. If any of these differed, pass 2 would report labels as moved or look up
// temporary labels under other keys.
void AsxAssembler::run_pass(int pass) {
  pass_ = pass;
  emit_ = pass == 1 ? static_cast<Emission*>(&sizes_) : &fields_;
  // Pass 2 meets the same statements again and reports their faults with final values. What can be
  // detected in pass 1 alone goes through error_always().
  diag_.set_muted(pass == 1);
  scope_ = 0;
  for (AreaState& a : areas_) {
    a.pc = 0;
    a.seen_this_pass = false;
  }
  // Before any .area the location is the code area _CODE, as in ASxxxx.
  const auto [it, added] = area_index_.try_emplace("_CODE", areas_.size());
  // This makes _CODE the first entry of areas_ whichever area the module names first, and the
  // layout follows the order of areas_.
  if (added) areas_.push_back(AreaState{Area{"_CODE", AreaKind::Code, 0, 0}, 0, false, {}});
  current_ = it->second;
  const size_t lines = sources_.line_count(file_);
  std::vector<Token> t;
  std::vector<LexError> errors;
  for (size_t n = 1; n <= lines; ++n) {
    line_ = static_cast<int>(n);
    const std::string_view text = sources_.line(file_, line_);
    if (listing_) emit_->source_line(SourceLine{text, at(0), false});
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos || text[first] == ';') continue;  // blank, or a comment alone
    errors.clear();
    tokenize_asxxxx(text, t, errors);
    if (!errors.empty()) {
      diag_.error(at(errors.front().column), errors.front().message);
      continue;
    }
    statement(t);
  }
}

// Handles the labels, then at most one equate, directive or instruction. It counts on an End token
// closing the line, which is what makes looking one token past a Name possible.
void AsxAssembler::statement(const std::vector<Token>& t) {
  size_t pos = 0;
  statement_column_ = t[0].column;
  statement_pc_ = area().pc;
  // Labels: name: or name::, any number of them.
  while (t[pos].kind == TokenKind::Name && (t[pos + 1].is(":") || t[pos + 1].is("::"))) {
    define_label(t[pos], t[pos + 1].is("::"));
    pos += 2;
  }
  const Token& first = t[pos];
  statement_column_ = first.column;
  statement_pc_ = area().pc;
  if (first.kind == TokenKind::End) return;
  if (first.kind == TokenKind::Name && t[pos + 1].is("=")) return define_equate(first, pos + 2, t);
  if (first.kind != TokenKind::Name) return statement_error("unexpected " + quoted(first.text));
  // A lone dot is the location, not a directive, hence the length test. An assignment to it has
  // already gone to define_equate(), which refuses it.
  if (first.text.size() > 1 && first.text[0] == '.') return directive(t, pos);
  instruction(t, pos);
}

// Pass 1 records where the label is; pass 2 checks that it is still there and marks it defined
// again. When a name is defined twice, the first definition stands in both passes.
void AsxAssembler::define_label(const Token& name, bool global) {
  if (name.text == "." || (name.text[0] >= '0' && name.text[0] <= '9' && !is_temporary_label(name.text)))
    return diag_.error(at(name.column), quoted(name.text) + " cannot be a label");
  const bool temporary = is_temporary_label(name.text);
  // Counted before the duplicate and position checks, so a label that is refused opens a new scope
  // all the same and both passes number the scopes alike.
  if (!temporary) ++scope_;
  if (temporary && global)
    return diag_.error(at(name.column), "temporary label " + quoted(name.text) + " cannot be public (::)");
  Sym& s = symbol(name.text);
  if (s.defined_pass == pass_ || s.kind == SymKind::Equate)
    return diag_.error(at(name.column), quoted(name.text) + " is defined twice");
  // Offsets are compared without the base, so any difference means the passes sized some statement
  // differently. Fields that already used the old offset would be wrong, so this is an error.
  if (pass_ == 2 && (s.kind != SymKind::Label || s.area != current_ || s.offset != area().pc))
    return diag_.error(at(name.column), "label " + quoted(name.text) + " moved between the passes");
  s.kind = SymKind::Label;
  s.area = current_;
  s.offset = area().pc;
  s.defined_pass = pass_;
  s.declared = at(name.column);
  if (global) s.global = true;
  if (pass_ == 1 && area().area.kind == AreaKind::Initialized) variables_.push_back(AreaLabel{s.name, s.offset, line_});
  if (pass_ == 1 && area().area.kind == AreaKind::Initializer) values_.push_back(AreaLabel{s.name, s.offset, line_});
}

void AsxAssembler::define_equate(const Token& name, size_t pos, const std::vector<Token>& t) {
  if (is_temporary_label(name.text) || name.text == ".")
    return diag_.error(at(name.column), quoted(name.text) + " cannot be given a value with =");
  Value v;
  if (!value_at(t, pos, v) || !expect_end(t, pos)) return;
  // Looked up after the expression has been evaluated: evaluation can add symbols and would leave
  // an earlier reference dangling.
  Sym& s = symbol(name.text);
  if (s.defined_pass == pass_ || s.kind == SymKind::Label)
    return diag_.error(at(name.column), quoted(name.text) + " is defined twice");
  // Reached in pass 2, since an undefined name is merely unknown in pass 1. The value is not
  // stored, so the symbol does not pass for one with a usable value.
  if (v.base == Base::Symbol || v.base == Base::Linker)
    return diag_.error(at(name.column),
                       quoted(name.text) + " = ... names a value only the linker knows; zlas cannot carry that");
  s.kind = SymKind::Equate;
  s.value = v;
  s.defined_pass = pass_;
  s.declared = at(name.column);
}

bool AsxAssembler::value_at(const std::vector<Token>& t, size_t& pos, Value& v) {
  Expr e;
  ExprError err;
  if (!parse_asxxxx_expression(t, pos, e, err)) {
    diag_.error(at(err.column), err.message);
    return false;
  }
  v = evaluate(e, *this);
  return true;
}

// For values that decide locations, which pass 1 must have at once. With .ds N written above N =
// 4, pass 1 cannot size the gap, while pass 2 would find 4 and see nothing wrong; error_always()
// reports it despite the muting.
bool AsxAssembler::known_constant(const std::vector<Token>& t, size_t& pos, uint32_t& out, const char* what) {
  const int column = t[pos].column;
  Value v;
  if (!value_at(t, pos, v)) return false;
  if (!v.known || !v.is_absolute()) {
    diag_.error_always(at(column), std::string(what) + " must be a constant known where it is written");
    return false;
  }
  out = v.offset;
  return true;
}

bool AsxAssembler::expect_end(const std::vector<Token>& t, size_t pos) {
  if (t[pos].kind == TokenKind::End) return true;
  diag_.error(at(t[pos].column), "unexpected " + quoted(t[pos].text));
  return false;
}

// ---- directives ----

void AsxAssembler::directive(const std::vector<Token>& t, size_t pos) {
  const std::string_view d = t[pos].text;
  ++pos;
  if (d == ".module") {
    if (t[pos].kind != TokenKind::Name) return statement_error(".module needs a name");
    if (module_named_ && pass_ == 1) return statement_error("a second .module");
    module_name_ = std::string(t[pos].text);
    module_named_ = true;
    expect_end(t, pos + 1);
  } else if (d == ".optsdcc") {
    // The compiler's options: nothing for the module.
  } else if (d == ".globl") {
    for (;;) {
      if (t[pos].kind != TokenKind::Name || is_temporary_label(t[pos].text) || t[pos].text == ".")
        return diag_.error(at(t[pos].column), ".globl needs names");
      // Creates the entry if the name is new. Records are handed out after pass 1, so .globl may
      // stand before or after the definition, and a name that gets no definition becomes external.
      symbol(t[pos].text).global = true;
      ++pos;
      if (t[pos].kind == TokenKind::End) return;
      if (!t[pos].is(",")) return (void)expect_end(t, pos);
      ++pos;
    }
  } else if (d == ".area") {
    select_area(t, pos);
  } else if (d == ".db" || d == ".byte") {
    data(t, pos, false);
  } else if (d == ".dw") {
    data(t, pos, true);
  } else if (d == ".ascii") {
    ascii(t, pos);
  } else if (d == ".ds") {
    uint32_t n = 0;
    if (!known_constant(t, pos, n, "the size of .ds") || !expect_end(t, pos)) return;
    // Moves the location without keeping any bytes, so .ds needs no check_bytes_allowed() and is
    // accepted in uninitialised and (ABS) areas too.
    emit_->reserve(n);
  } else if (d == ".org") {
    if (area().area.kind != AreaKind::Absolute)
      return statement_error(".org belongs in an (ABS) area; area " + area().area.name + " is placed by the linker");
    uint32_t n = 0;
    if (!known_constant(t, pos, n, "the address of .org") || !expect_end(t, pos)) return;
    // Set directly, not through advance(), so the jump alone does not change the area's size.
    // After .org 0x38 a label has offset 38h, and the size grows with the next .ds.
    area().pc = n;
  } else {
    statement_error("directive " + quoted(d) + " is not taken in SDCC assembly");
  }
}

void AsxAssembler::select_area(const std::vector<Token>& t, size_t pos) {
  if (t[pos].kind != TokenKind::Name) return statement_error(".area needs a name");
  const std::string name(t[pos].text);
  bool absolute = false;
  ++pos;
  if (t[pos].is("(")) {
    if (t[pos + 1].kind == TokenKind::Name && t[pos + 1].text == "ABS" && t[pos + 2].is(")")) {
      absolute = true;
      pos += 3;
    } else {
      return diag_.error(at(t[pos].column), "area options other than (ABS) are not taken");
    }
  }
  if (!expect_end(t, pos)) return;
  const AreaKind kind = classify_area(name, absolute);
  const auto [it, added] = area_index_.try_emplace(name, areas_.size());
  if (added) areas_.push_back(AreaState{Area{name, kind, 0, 0}, 0, false, {}});
  AreaState& a = areas_[it->second];
  if (!a.seen_this_pass && a.area.kind != kind && !added)
    statement_error("area " + name + " was named before " + (absolute ? "without" : "with") + " (ABS)");
  a.seen_this_pass = true;
  current_ = it->second;
  // The area has been selected in spite of the error, so its statements do not end up in the area
  // before it. check_bytes_allowed() then refuses its bytes without repeating the message.
  if (kind == AreaKind::Unknown)
    statement_error("area " + name +
                    " is not carried by the object format (a named address space?): code goes in _CODE, _HOME "
                    "or _CODE_*, data in _DATA, _BSS, _INITIALIZED and _INITIALIZER, start-up code in _GSINIT "
                    "and _GSFINAL, fixed addresses in (ABS) areas");
}

// Each value takes one or two bytes whether or not it may be emitted. In a refused area the list
// is still parsed to the end, so that its length is counted correctly.
void AsxAssembler::data(const std::vector<Token>& t, size_t pos, bool words) {
  const bool allowed = check_bytes_allowed();
  for (;;) {
    if (t[pos].is("#")) ++pos;
    if (t[pos].kind == TokenKind::String)
      return diag_.error(at(t[pos].column), "a string goes in .ascii, not in " + std::string(words ? ".dw" : ".db"));
    Expr e;
    ExprError err;
    if (!parse_asxxxx_expression(t, pos, e, err)) return diag_.error(at(err.column), err.message);
    if (allowed)
      emit_->field(words ? Field::Word : Field::Byte, e);
    else
      advance(words ? 2 : 1);
    if (t[pos].kind == TokenKind::End) return;
    if (!t[pos].is(",")) return (void)expect_end(t, pos);
    ++pos;
  }
}

void AsxAssembler::ascii(const std::vector<Token>& t, size_t pos) {
  if (t[pos].kind != TokenKind::String) return statement_error(".ascii needs a string in \"quotes\"");
  const bool allowed = check_bytes_allowed();
  for (const char c : string_chars(t[pos])) {
    if (allowed)
      emit_->literal(static_cast<uint8_t>(c));
    else
      advance(1);
  }
  expect_end(t, pos + 1);
}

// ---- instructions ----

void AsxAssembler::instruction(const std::vector<Token>& t, size_t pos) {
  const std::string mnemonic = upper(t[pos].text);
  if (!is_mnemonic_z80(mnemonic)) return statement_error("unknown instruction " + quoted(t[pos].text));
  ExprError err;
  if (!parse_asxxxx_operands(t, pos + 1, sources_.line(file_, line_), ops_, err))
    return diag_.error(at(err.column), err.message);
  for (const AsxOperand& o : ops_.operands) {
    // A bare value, neither a register nor in parentheses. LD A,5 is refused and LD A,#5 is taken,
    // while LD A,(5) passes as a memory operand; for jumps it is the other way round, and JP #5 is
    // refused.
    const bool plain_value = !o.op.paren && o.op.reg.empty() && o.op.has_expr;
    if (plain_value && !o.immediate && takes_immediates(mnemonic))
      return statement_error("the value " + quoted(o.op.text) + " is written #" + o.op.text + " in SDCC assembly");
    if (o.immediate && jumps(mnemonic)) return statement_error("a jump target takes no '#': " + quoted(o.op.text));
  }
  std::vector<Operand> shapes;
  for (const AsxOperand& o : ops_.operands) shapes.push_back(o.op);
  if (!check_bytes_allowed()) {
    // Sized like any instruction, so the labels after it stay in place.
    struct Counter final : Emitter {
      uint32_t n = 0;
      void byte(uint8_t) override { ++n; }
      void imm8(const Operand&) override { ++n; }
      void imm16(const Operand&) override { n += 2; }
      void disp8(const Operand&) override { ++n; }
      void rel8(const Operand&) override { ++n; }
      int32_t constant(const Operand&) override { return 0; }
      void error(const std::string&) override {}
    } counter;
    encode_z80(mnemonic, shapes, counter);
    // Added in one step after counting, so growing past 64K is noticed here as for any other
    // statement. The Counter ignores the encoder's errors, since the area itself has been
    // reported.
    return advance(counter.n);
  }
  if (encode_z80(mnemonic, shapes, emitter_) == Encoded::NotInstruction)
    statement_error("unknown instruction " + quoted(t[pos].text));
}

// ---- between the passes and after them ----

void AsxAssembler::between_passes() {
  std::vector<Area> plain;
  for (const AreaState& a : areas_) plain.push_back(a.area);
  layout_ = lay_out_areas(plain);
  // The layout works on copies in the same order as areas_, so the index links each base to its
  // area. Labels keep their offsets and get the base added when they are read.
  for (size_t i = 0; i < areas_.size(); ++i) areas_[i].area.base = plain[i].base;
  const Position whole{file_, 0, 0, -1};
  // The sizes are written as 16-bit numbers, so FFFFh is the largest that fits; 10000h would be
  // stored as 0.
  if (layout_.code > 0xFFFF) diag_.error_always(whole, "the module's code is larger than 64K");
  if (layout_.udata > 0xFFFF) diag_.error_always(whole, "the module's uninitialised data is larger than 64K");

  uint32_t variables_size = 0, values_size = 0;
  for (const AreaState& a : areas_) {
    if (a.area.kind == AreaKind::Initialized) variables_size = a.area.size;
    if (a.area.kind == AreaKind::Initializer) values_size = a.area.size;
  }
  const auto fault =
      variables_hold_bytes_ ? std::nullopt : check_initialisers(variables_, variables_size, values_, values_size);
  if (fault) {
    int line = 1;
    if (fault->label < variables_.size())
      line = variables_[fault->label].line;
    else if (!values_.empty())
      line = values_.back().line;
    diag_.error_always(Position{file_, line, 1, -1}, fault->message);
  }

  // Every global name gets a record: public labels and equates, and the
  // names used but defined nowhere, which are external.
  int next = 0;
  // Numbers follow the order of symbols_. write_module() walks the same list with the same test,
  // so the symbol added at position n is the one that fields call n.
  for (Sym& s : symbols_) {
    if (s.temporary) continue;
    if (!s.global && s.kind != SymKind::Undefined) continue;
    s.record = next++;
    s.stored = objfmt::stored_name(s.name);
  }
}

// Runs after pass 2, because the value of an equate built on an address is final only then. It
// also looks for different names that end up the same once stored, counting the start-up routine's
// name among them.
void AsxAssembler::check_symbols() {
  objfmt::NameSource names{opt_.source, {}, {}};
  for (const Sym& s : symbols_) {
    if (s.record < 0) continue;
    if (s.kind == SymKind::Equate && public_symbol_type(s.value, false) == 0)
      diag_.error(s.declared, quoted(s.name) + " cannot be public: its value is not an address of this module");
    if (s.stored == s.name)
      names.plain_names.push_back(s.name);
    else
      names.map.entries.push_back(objfmt::NameEntry{objfmt::NameEntry::kGlobal, s.stored, s.name});
  }
  if (layout_.has_init_routine) names.plain_names.push_back(objfmt::init_routine_name(module_name_));
  for (const objfmt::NameCollision& c : objfmt::find_collisions({names}))
    diag_.error(Position{file_, 0, 0, -1}, "the names " + quoted(c.first) + " and " + quoted(c.second) +
                                               " are both stored as " + quoted(c.stored) + "; rename one of them");
}

// The symbol table for the listing, sorted by name. Temporary labels are left out, since their
// names repeat from scope to scope.
std::vector<ListSymbol> AsxAssembler::listed_symbols() {
  std::vector<ListSymbol> out;
  for (const Sym& s : symbols_) {
    if (s.temporary) continue;
    ListSymbol l{s.name, 0, ' ', ""};
    if (s.kind == SymKind::Label) {
      const AreaState& a = areas_[s.area];
      l.value = static_cast<uint16_t>(a.area.base + s.offset);
      l.mark = mark_of(Value{base_of(a.area.kind), 0, 0, true, nullptr});
      l.attributes = a.area.name;
    } else if (s.kind == SymKind::Equate) {
      l.value = s.value.offset;
      l.mark = mark_of(s.value);
      l.attributes = "=";
    } else {
      l.mark = '*';
      l.attributes = "external";
    }
    if (s.global && s.kind != SymKind::Undefined) l.attributes += ", public";
    if (s.record >= 0 && s.stored != s.name) l.attributes += ", stored as " + s.stored;
    out.push_back(std::move(l));
  }
  std::sort(out.begin(), out.end(), [](const ListSymbol& a, const ListSymbol& b) { return a.name < b.name; });
  return out;
}

// Sends the kept fields to the writer in ascending order of place, then the symbols in record
// order, then the sizes. It is called with no errors outstanding, and run() discards the result if
// it reports one.
void AsxAssembler::write_module(AssemblyResult& result) {
  const std::string module_stored = objfmt::stored_name(module_name_);
  ObjectWriter writer(module_stored);
  // Set once the writer refuses a field, so the overlap is reported a single time however many
  // fields follow. No object is built after it.
  bool behind = false;
  const auto put = [&](Stream stream, uint32_t base, const Emitted& f) {
    const Place p{stream, 0, static_cast<uint16_t>(base + f.offset)};
    bool written = true;
    switch (f.kind) {
      case Emitted::Literal: written = writer.literal(p, f.literal); break;
      case Emitted::Word: written = writer.word(p, f.value); break;
      case Emitted::Byte: written = writer.byte(p, f.value); break;
      case Emitted::Branch: written = writer.branch(p, f.value); break;
    }
    if (const auto e = writer.take_error()) diag_.error(Position{file_, f.line, 0, -1}, *e);
    if (!written && !behind)
      diag_.error(Position{file_, f.line, 0, -1}, "internal fault: the areas' bytes overlap in the layout");
    behind |= !written;
  };
  // Code in the order of the layout, then the data the initialisers hold.
  std::vector<const AreaState*> code;
  for (const AreaState& a : areas_)
    if (base_of(a.area.kind) == Base::Code) code.push_back(&a);
  // The order of naming is not the order of the layout: a _GSINIT named early is placed behind a
  // code area named later. Areas with equal bases cause no trouble, as an empty area has no fields
  // to write.
  std::stable_sort(code.begin(), code.end(),
                   [](const AreaState* x, const AreaState* y) { return x->area.base < y->area.base; });
  for (const AreaState* a : code)
    for (const Emitted& f : a->fields) put(Stream::Code, a->area.base, f);
  // The RET takes the last byte of the code. With 20h bytes of ordinary code and 6 of start-up
  // code the routine starts at 20h, the RET is at 26h and layout_.code is 27h.
  if (layout_.has_init_routine) put(Stream::Code, 0, Emitted{Emitted::Literal, layout_.code - 1, 0xC9, {}});  // RET
  // _INITIALIZED has no bytes of its own. The bytes at offset 4 of _INITIALIZER are written at
  // offset 4 of the data, which is where a variable at offset 4 of _INITIALIZED has its address.
  for (const AreaState& a : areas_)
    if (a.area.kind == AreaKind::Initializer)
      for (const Emitted& f : a.fields) put(Stream::Data, 0, f);
  if (behind) return;

  objfmt::NameMap map;
  if (module_stored != module_name_)
    map.entries.push_back(objfmt::NameEntry{objfmt::NameEntry::kModule, module_stored, module_name_});
  for (const Sym& s : symbols_) {
    if (s.record < 0) continue;
    if (s.stored != s.name) map.entries.push_back(objfmt::NameEntry{objfmt::NameEntry::kGlobal, s.stored, s.name});
    // This form remains for a name that is defined nowhere; labels and equates replace it below
    // with their type and value.
    SymbolOut out{s.stored, 7, 0, s.declared};
    if (s.kind == SymKind::Label) {
      const AreaState& a = areas_[s.area];
      Value v;
      v.base = base_of(a.area.kind);
      v.offset = static_cast<uint16_t>(a.area.base + s.offset);
      out = SymbolOut{s.stored, public_symbol_type(v, false), v.offset, s.declared};
    } else if (s.kind == SymKind::Equate) {
      out = SymbolOut{s.stored, public_symbol_type(s.value, false), s.value.offset, s.declared};
    }
    writer.add_symbol(out);
    if (const auto e = writer.take_error()) diag_.error(s.declared, *e);
  }
  if (layout_.has_init_routine) {
    const std::string init = objfmt::init_routine_name(module_name_);
    // Added after the numbered symbols, so it takes the next position and shifts none of the
    // record numbers that fields already refer to.
    writer.add_symbol(SymbolOut{init, 2, static_cast<uint16_t>(layout_.init_routine), Position{file_, 0, 0, -1}});
    map.entries.push_back(objfmt::NameEntry{objfmt::NameEntry::kInit, init, module_name_});
  }
  writer.set_sizes(static_cast<uint16_t>(layout_.code), static_cast<uint16_t>(layout_.data),
                   static_cast<uint16_t>(layout_.udata));
  result.object = writer.build();
  if (const auto e = writer.take_error()) diag_.error(Position{file_, 0, 0, -1}, *e);
  result.names = objfmt::format_name_map(map);
}

}  // namespace

AssemblyResult assemble_asxxxx(const Options& options) { return AsxAssembler(options).run(); }

// The first line that is neither blank nor just a comment decides: it must begin with one of four
// directives and split into tokens without an error. Text that opens with a label or an
// instruction gives false, as does text without such a line.
bool looks_like_asxxxx(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::vector<LexError> errors;
    const std::vector<Token> t = tokenize_asxxxx(line, errors);
    if (t[0].kind == TokenKind::End && errors.empty()) continue;
    const std::string_view w = t[0].text;
    return errors.empty() && t[0].kind == TokenKind::Name &&
           (w == ".module" || w == ".optsdcc" || w == ".area" || w == ".globl");
  }
  return false;
}

}  // namespace zlas
