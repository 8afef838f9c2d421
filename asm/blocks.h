// Macros and repeat blocks as the assembly meets them: a MACRO, REPT, IRP
// or IRPC statement starts collecting the body's lines (nested blocks
// counted) up to its ENDM; then a macro is kept under its name, and a
// repeat block is expanded at once. A macro call starts its expansion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm/directives.h"
#include "asm/line_reader.h"
#include "asm/macros.h"
#include "asm/source.h"

namespace zlas {

class Assembly;
struct Token;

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

// The macros by their upper-case names, looked up without a copy of the
// name asked for, by the lexer's name hash.
struct MacroNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return chars::name_hash(name); }
};
using MacroTable = std::unordered_map<std::string, MacroDef, MacroNameHash, std::equal_to<>>;

struct Blocks {
  MacroTable macros;  // by upper-case name
  std::optional<Collecting> collecting;
  bool exiting_macro = false;  // an EXITM is ending an expansion
  LocalNames local_names;

  void start_pass(int pass) {
    macros.clear();
    name_marks_ = 0;
    collecting.reset();
    local_names.start_pass(pass);
  }
  // Macro `upper_name` is `m` from now on.
  void define(std::string upper_name, MacroDef m) {
    name_marks_ |= mark_of(upper_name);
    macros[std::move(upper_name)] = std::move(m);
  }
  // Whether a macro is named `upper_word`: most words asked about name
  // none, and their length and end letters alone tell, without hashing them.
  bool is_macro(std::string_view upper_word) const {
    return (name_marks_ & mark_of(upper_word)) != 0 && macros.find(upper_word) != macros.end();
  }
  // An empty body for a repeat block to collect: one of the few kept here
  // that nothing else holds any more (its expansion has ended), emptied
  // with its storage kept, or a new one.
  std::shared_ptr<Body> repeat_body();

 private:
  static constexpr size_t kKeptBodies = 8;
  std::vector<std::shared_ptr<Body>> repeat_bodies_;
  // One of 64 bits, by the length and the first and last letters of `name`.
  static uint64_t mark_of(std::string_view name) {
    if (name.empty()) return 1;
    const size_t k =
        name.size() * 31 + static_cast<unsigned char>(name.front()) * 7 + static_cast<unsigned char>(name.back());
    return uint64_t{1} << (k & 63);
  }
  uint64_t name_marks_ = 0;  // the marks of the macros' names
};

// A line while a body is being collected.
void collect_line(Assembly& a, const SourceLine& line);
// The end of the pass with a body still open.
void report_open_block(Assembly& a);

// The statement in hand calls macro `m` with the arguments from token `pos` on.
void call_macro(Assembly& a, const MacroDef& m, size_t pos);

// MACRO, REPT, IRP, IRPC, ENDM, EXITM, LOCAL: the statement in hand, its
// operands from token `pos` on, `name` the name written before MACRO.
void block_directive(Assembly& a, Directive d, size_t pos, const Token* name);

}  // namespace zlas
