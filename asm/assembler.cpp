// The passes over the lines. The first pass learns every label's value and
// every segment's size; the second makes the bytes and loader items and the
// listing. Both read the same lines in the same order (macros, repeat
// blocks and conditionals are expanded alike) and hand each statement to
// the same units; only the emission differs (sizes, then bytes).
//
// Lines -> statements (the syntax reads and parses them) -> a directive, a
// macro call or an instruction -> the pass's emission.
#include "asm/assembler.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "asm/assembly.h"
#include "asm/blocks.h"
#include "asm/conditionals.h"
#include "asm/directive_actions.h"
#include "asm/instructions.h"
#include "asm/listing.h"
#include "asm/object_emission.h"
#include "asm/object_output.h"
#include "asm/size_counter.h"
#include "asm/symbols.h"
#include "z80link/version.h"

namespace zlas {

namespace {

class Passes {
 public:
  explicit Passes(const Options& options) : a_(options) {}
  AssemblyResult run();

 private:
  void run_pass(int pass, Emission& emission);
  void start_pass(int pass, Emission& emission);
  void end_pass();
  void define_command_line_symbols();
  void on_frame_end(size_t depth, const Position& end);
  void process_line(const SourceLine& written);
  bool may_settle(const SourceLine& written) const;
  void note_statement(const SourceLine& line, const SourceLine& written);
  void take_settled_lines();
  void report_text_faults(const SourceLine& line, const std::vector<TextFault>& faults);
  void defer_rest_of_line(const SourceLine& line, int offset);
  bool comment_block_line(std::string_view text);
  bool listing_control_line(std::string_view text);
  void process_statement(std::string_view text, int column0, const SourceLine& line);
  void carry_out();
  void finish_module(ObjectWriter& writer);

  Assembly a_;
  SourceLine line_;      // the line being assembled, as its family reads it
  std::string classic_;  // its text, when a line of a file is not read as written
  SettledLines settled_;
};

AssemblyResult Passes::run() {
  AssemblyResult result;
  std::unique_ptr<Listing> listing;
  try {
    a_.main_file = a_.sources.load(a_.options.source);
    if (a_.main_file < 0) {
      a_.diag.error("cannot open " + quoted(a_.options.source));
    } else if (a_.sources.file(a_.main_file).binary) {
      a_.diag.error(Position{a_.main_file, 1, 1, -1}, "not assembly source: the file holds binary data");
    } else {
      a_.module_name = base_name(a_.options.source).substr(0, 8);
      a_.family = a_.options.family ? *a_.options.family
                                    : detect_family(a_.sources.file(a_.main_file).text, a_.options.dialect);
      a_.symbols.case_sensitive = a_.family == SourceFamily::Zilog;
      // Room for a symbol a line, as most sources have at most; no more lines
      // than the work budget can be assembled.
      a_.symbols.reserve(
          static_cast<size_t>(std::min<uint64_t>(a_.sources.line_count(a_.main_file), a_.options.work_budget)));
      // With a listing every line is read again, to be listed.
      if (!a_.options.want_listing) settled_.start(a_.sources.line_count(a_.main_file));
      SizeCounter sizes(a_);
      run_pass(1, sizes);
      a_.mixes_code_kinds = a_.segments.mixes_absolute_and_relocatable();
      a_.segments.fix_absolute_base();
      a_.symbols.assign_records();
      if (a_.options.want_listing) {
        listing = std::make_unique<Listing>(a_.options.source, "zlas (z80link) " Z80LINK_VERSION);
        a_.diag.listener = [&listing](const std::string& text) { listing->message(text); };
      }
      ObjectWriter writer(a_.module_name);
      ObjectEmission bytes(a_, writer, listing.get());
      run_pass(2, bytes);
      finish_module(writer);
      if (a_.diag.error_count() == 0) {
        result.object = writer.build();
        if (const auto e = writer.take_error()) a_.diag.error(a_.stmt.at, *e);
      }
    }
  } catch (const AssemblyAbort&) {
    result.object.clear();
  }
  if (listing) {
    a_.diag.listener = nullptr;
    result.listing = listing->finish(listed_symbols(a_.symbols), a_.diag.error_count(), a_.diag.warning_count());
  }
  result.errors = a_.diag.error_count();
  result.warnings = a_.diag.warning_count();
  for (size_t i = 0; i < a_.sources.file_count(); ++i)
    result.files_read.push_back(a_.sources.file(static_cast<int>(i)).path);
  if (result.errors > 0) result.object.clear();
  return result;
}

// After the second pass: the checks of the module as a whole, then its
// symbol records, entry point and sizes.
void Passes::finish_module(ObjectWriter& writer) {
  check_records(a_);
  // The object format has one code segment: absolute code fills it, so a
  // module cannot hold relocatable code as well.
  if (a_.segments.mixes_absolute_and_relocatable())
    a_.diag.error(Position{a_.main_file, 0, 0, -1},
                  "this module has both absolute code (ASEG) and relocatable code (CSEG), but an object module holds "
                  "one code segment: put them in separate modules");
  for (size_t i = Segments::kFirstCommon; i < a_.segments.count(); ++i) {
    Symbol& block = a_.symbols.all()[a_.segments.at(i).symbol];
    block.size = static_cast<uint16_t>(std::max<uint32_t>(block.size, a_.segments.at(i).size));
  }
  if (a_.diag.error_count() != 0) return;
  for (const SymbolOut& s : symbol_records(a_.symbols)) {
    writer.add_symbol(s);
    if (const auto e = writer.take_error()) a_.diag.error(s.declared, *e);
  }
  if (a_.entry) writer.entry(*a_.entry);
  writer.set_sizes(a_.segments.code_size(), a_.segments.at(Segments::kData).size,
                   a_.segments.at(Segments::kUdata).size);
}

void Passes::start_pass(int pass, Emission& emission) {
  a_.pass = pass;
  a_.emit = &emission;
  a_.diag.set_muted(pass == 1);
  a_.dialect = a_.options.dialect;
  a_.radix = 10;
  a_.segments.start_pass();
  a_.comment_delimiter = 0;
  a_.conditionals.clear();
  a_.blocks.start_pass(pass);
  a_.entry.reset();
  a_.sources.truncate_contexts(0);
  a_.listing = ListingControls{};
  a_.reader.on_frame_end = [this](size_t depth, const Position& end) { on_frame_end(depth, end); };
  a_.reader.set_budget(a_.options.work_budget);
  a_.reader.push_file(a_.main_file, -1, 0);
}

void Passes::run_pass(int pass, Emission& emission) {
  start_pass(pass, emission);
  define_command_line_symbols();
  SourceLine line;
  for (;;) {
    if (pass == 2) take_settled_lines();
    if (!a_.reader.next(line)) break;
    if (line.too_long) {
      a_.diag.error(Position{line.at.file, line.at.line, 1, line.at.context},
                    "line longer than " + std::to_string(kMaxLineLength) + " characters");
      continue;
    }
    process_line(line);
  }
  if (const auto& at = a_.reader.budget_spent())
    a_.diag.fatal(*at, a_.reader.text_spent()
                           ? "more than " + std::to_string(a_.reader.text_limit()) +
                                 " characters of expanded lines to assemble: a repeat or macro that does not end?"
                           : "more than " + std::to_string(a_.options.work_budget) +
                                 " lines and repetitions to assemble: a repeat or macro that does not end?");
  end_pass();
}

void Passes::end_pass() {
  report_open_block(a_);
  for (const Conditional& c : a_.conditionals.open()) a_.diag.error(c.at, "IF without ENDIF");
  a_.conditionals.clear();
  if (a_.comment_delimiter)
    a_.diag.error(a_.comment_at, std::string(".COMMENT block without its closing '") + a_.comment_delimiter + "'");
  if (a_.segments.phase()) a_.diag.warning(a_.stmt.at, ".PHASE without .DEPHASE");
}

void Passes::on_frame_end(size_t depth, const Position& end) {
  if (a_.conditionals.depth() <= depth) return;
  if (!a_.blocks.exiting_macro) {
    for (size_t i = depth; i < a_.conditionals.depth(); ++i) {
      const Position at = a_.conditionals.open()[i].at;
      a_.diag.error(at, end.file >= 0 && end.context == at.context && a_.reader.expansion_depth() == 0
                            ? "IF without ENDIF before the end of the file"
                            : "IF without ENDIF");
    }
  }
  a_.conditionals.close_from(depth);
}

void Passes::define_command_line_symbols() {
  for (const auto& [name, value] : a_.options.defines) {
    a_.stmt = Statement{};
    a_.stmt.text = value;
    std::vector<LexError> lex;
    std::vector<Token> toks = tokenize(value, 1, 10, lex);
    Value v = Value::absolute(1);
    if (!value.empty()) {
      size_t pos = 0;
      Expr e;
      ExprError err;
      if (!lex.empty() || !parse_expression(toks, pos, e, err) || toks[pos].kind != TokenKind::End) {
        const std::string shown = value.size() <= 60 ? quoted(value) : "the value given";
        const std::string why = lex.empty() && !err.message.empty() ? " (" + err.message + ")" : "";
        a_.diag.error(Position{}, "-D " + name + ": " + shown + " is not a value" + why);
        continue;
      }
      v = evaluate(e, a_);
    }
    Symbol& s = a_.symbols.get(name);
    s.kind = SymbolKind::Label;
    s.value = v;
    s.defined_pass = a_.pass;
    s.spelled = true;
  }
}

// Whether the statement at `column` of the line as written follows a `;`:
// in the system family, a `!` in a comment starts one.
bool follows_comment(std::string_view written, int column) {
  QuoteScanner strings;
  for (size_t i = 0; i + 1 < static_cast<size_t>(column) && i < written.size(); ++i) {
    if (strings.take(written, i)) continue;
    if (written[i] == ';') return true;
  }
  return false;
}

// Whether the line is one the first pass may settle and the second take
// as settled (see SettledLines): a line of the main source read at the
// top level, outside a body being collected and a .COMMENT block, in a
// true conditional.
bool Passes::may_settle(const SourceLine& written) const {
  return !written.expanded && written.at.context < 0 && written.at.file == a_.main_file && !a_.blocks.collecting &&
         !a_.comment_delimiter && a_.conditionals.active();
}

// The first pass's statement of a line that may settle: carried out, then
// noted when nothing was said about it.
void Passes::note_statement(const SourceLine& line, const SourceLine& written) {
  const int messages = a_.diag.error_count() + a_.diag.warning_count() + a_.diag.muted_count();
  ReadTrace& trace = settled_.trace();
  trace.clear(a_.symbols.all().size());
  a_.trace = &trace;
  process_statement(line.text, 1, line);
  a_.trace = nullptr;
  if (a_.diag.error_count() + a_.diag.warning_count() + a_.diag.muted_count() == messages)
    settled_.note(a_, line.at.line, SourceSet::line_step(a_.sources.file(written.at.file), written.text));
}

// The second pass: the lines that follow, as long as each is one the first
// pass settled and noted a step for and the settled outcome is taken, are
// passed over as process_line would pass them, without finding their ends.
// Taking a line changes none of the state that lets a line settle. At the
// first line not taken, process_line reads it (and take refuses it again).
void Passes::take_settled_lines() {
  if (a_.blocks.collecting || a_.comment_delimiter || !a_.conditionals.active()) return;
  int line = 0;
  const uint64_t most = a_.reader.top_lines_left(a_.main_file, line);
  if (most == 0) return;
  size_t characters = 0;
  const size_t taken = settled_.take_run(a_, line, static_cast<size_t>(std::min<uint64_t>(most, SIZE_MAX)), characters);
  a_.reader.step_over(taken, characters);
}

void Passes::process_line(const SourceLine& written) {
  if (a_.pass == 2 && may_settle(written) && settled_.take(a_, written.at.line)) return;
  const ListingControls& shown = a_.listing;
  if (shown.on && (a_.conditionals.active() || shown.false_branches) && (!written.expanded || shown.expansions))
    a_.emit->source_line(written);
  std::vector<TextFault> faults;
  line_.at = written.at;
  line_.expanded = written.expanded;
  line_.too_long = written.too_long;
  // An expansion's lines are made of lines already read so (the body and
  // the call): they are not read twice.
  if (written.expanded) {
    line_.text = written.text;
  } else {
    line_.text = classic_line(written.text, a_.family, a_.sources.file(written.at.file).holds, faults, classic_);
  }
  const SourceLine& line = line_;
  const bool settles = a_.pass == 1 && faults.empty() && may_settle(written);
  // A body's line is read once, as it is collected: its faults are told then.
  if (!faults.empty()) report_text_faults(line, faults);
  if (a_.blocks.collecting) return collect_line(a_, line);
  a_.stmt.at = line.at;
  if (comment_block_line(line.text) || (!line.expanded && listing_control_line(line.text))) return;
  if (line.text.find('!') == std::string::npos)
    return settles ? note_statement(line, written) : process_statement(line.text, 1, line);
  const std::vector<Piece> pieces = split_statements(line.text);
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& piece = pieces[k];
    const size_t frames = a_.reader.depth();
    if (a_.blocks.collecting) {
      SourceLine part = line;
      part.text = piece.text;
      collect_line(a_, part);
    } else {
      const int errors = a_.diag.error_count();
      process_statement(piece.text, piece.column0, line);
      if (a_.diag.error_count() > errors && follows_comment(written.text, piece.column0)) {
        Position p = line.at;
        p.column = piece.column0 - 1;
        a_.diag.note(p,
                     "this '!' in a comment starts a statement, as in the 8080 system assemblers (--style "
                     "relocating reads it as comment)");
      }
    }
    if (a_.reader.depth() > frames && k + 1 < pieces.size()) return defer_rest_of_line(line, pieces[k + 1].column0 - 1);
  }
}

// Bytes no statement may hold (control bytes, unknown escapes), in a line
// that is assembled: a line in a .COMMENT block or a false branch is not.
void Passes::report_text_faults(const SourceLine& line, const std::vector<TextFault>& faults) {
  if (a_.comment_delimiter || !a_.conditionals.active()) return;
  for (const TextFault& f : faults) {
    Position p = line.at;
    p.column = f.column;
    a_.diag.error(p, f.message);
  }
}

// A macro call, repeat or include among statements joined by `!`: the
// statements after it follow its lines, as written. They stay at their
// columns for messages.
void Passes::defer_rest_of_line(const SourceLine& line, int offset) {
  const size_t cut = static_cast<size_t>(offset);
  auto body = std::make_shared<Body>();
  body->push_back(BodyLine{std::string(cut, ' ').append(line.text.substr(cut)), line.at});
  Expansion rest;
  rest.kind = BlockKind::Rept;
  rest.body = std::move(body);
  rest.context = line.at.context;
  rest.conditional_depth = a_.conditionals.depth();
  a_.reader.push_expansion_below_top(std::move(rest));
}

// Lines of a .COMMENT block, and the line that opens one: the first
// character after .COMMENT closes the block wherever it stands again, and
// the rest of that line is comment too.
bool Passes::comment_block_line(std::string_view text) {
  if (a_.comment_delimiter) {
    if (text.find(a_.comment_delimiter) != std::string_view::npos) a_.comment_delimiter = 0;
    return true;
  }
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos || !equals_upper(text.substr(i, 8), ".COMMENT")) return false;
  if (i + 8 < text.size() && is_name_char(text[i + 8])) return false;
  i = text.find_first_not_of(" \t", i + 8);
  a_.stmt.at.column = 1;
  if (i == std::string_view::npos) {
    a_.diag.error(a_.stmt.at, ".COMMENT needs a delimiter: the character that ends the block");
    return true;
  }
  if (text.find(text[i], i + 1) == std::string_view::npos) {
    a_.comment_delimiter = text[i];
    a_.comment_at = a_.stmt.at;
  }
  return true;
}

// A control line of the 8080 system assemblers: `$` in column one, then +, -
// or * and a word. Only the macro-listing control means anything here.
bool Passes::listing_control_line(std::string_view text) {
  if (text.size() < 3 || text[0] != '$' || (text[1] != '+' && text[1] != '-' && text[1] != '*')) return false;
  size_t end = 2;
  while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
  const std::string word = upper(text.substr(2, end - 2));
  if (word.empty()) return false;
  if (word == "MACRO" || word == "M") {
    a_.listing.expansions = text[1] != '-';
  } else {
    Position p = a_.stmt.at;
    p.column = 1;
    a_.diag.warning(p, "control line $" + std::string(1, text[1]) + word + " is not honoured");
  }
  return true;
}

// One statement: read and parsed by the syntax, then carried out between
// the emission's begin_statement and end_statement.
void Passes::process_statement(std::string_view text, int column0, const SourceLine& line) {
  Statement& s = a_.stmt;
  s.reset();
  s.text = text;
  s.column0 = column0;
  s.at = line.at;
  s.start = a_.segments.current().pc;
  a_.emit->begin_statement();
  std::vector<LexError> lex;
  if (a_.syntax->read(s, a_.radix, lex)) {
    // The names' index slots are fetched while the statement is parsed.
    for (const Token& t : s.tokens)
      if (t.kind == TokenKind::Name) a_.symbols.prefetch(t.hash);
    if (!a_.conditionals.active()) {
      skipped_statement(a_);
    } else {
      for (const LexError& e : lex) a_.diag.error(s.column(e.column), e.message);
      if (lex.empty()) {
        a_.syntax->parse(s, a_);
        carry_out();
      }
    }
  }
  a_.emit->end_statement();
}

// The statement's label, then its operation.
void Passes::carry_out() {
  const Statement& s = a_.stmt;
  const Token* label = s.has_label() ? &s.label_token() : nullptr;
  if (s.label_names_directive) {
    run_directive(a_, s.directive, s.operands, label);
    if (s.label_form == LabelForm::Public && s.directive != Directive::Macro) a_.symbols.get(*label).is_public = true;
    return;
  }
  if (s.label_form == LabelForm::External) {
    a_.diag.error(s.column(label->column), "name## marks an external reference; a label is written name: or name::");
    label = nullptr;
  }
  if (label) define_label(a_, *label, s.label_form == LabelForm::Public);
  switch (s.operation) {
    case Operation::None: return;
    case Operation::NotAName: {
      const Token& t = s.tokens[s.operation_token];
      return a_.diag.error(s.column(t.column), "instruction or directive expected, found " + quoted(t.text));
    }
    case Operation::Directive: return run_directive(a_, s.directive, s.operands, label);
    case Operation::MacroCall: return call_macro(a_, a_.blocks.macros.at(s.mnemonic), s.operands);
    case Operation::Instruction: return instruction(a_, s.mnemonic, s.operands);
  }
}

}  // namespace

AssemblyResult assemble(const Options& options) { return Passes(options).run(); }

}  // namespace zlas
