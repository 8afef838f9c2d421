// Macros and repeat blocks: their bodies, their arguments, their expansion.
//
// A body is kept as the lines it was written with. An expansion hands its
// lines out one at a time, with the parameters replaced by the arguments and
// the LOCAL names by names unique to the expansion, so a LOCAL statement
// inside the body takes effect for the lines that follow it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm/source.h"

namespace zlas {

struct BodyLine {
  std::string text;
  Position at;
};

using Body = std::vector<BodyLine>;

struct MacroDef {
  std::string name;
  std::vector<std::string> params;  // upper case
  std::shared_ptr<const Body> body;
  Position defined;
};

enum class BlockKind : uint8_t { Macro, Rept, Irp, Irpc };

// What the names of a body stand for in one iteration: parameters (the
// first of a name counts) and then LOCAL names, each keyed in upper case.
struct Replacements {
  std::unordered_map<std::string, std::string> params;
  std::unordered_map<std::string, std::string> locals;
  const std::string* find(std::string_view name) const;
};

struct Expansion {
  BlockKind kind = BlockKind::Macro;
  std::shared_ptr<const Body> body;
  std::vector<std::string> params;  // upper case
  std::vector<std::string> args;    // this iteration's arguments
  std::vector<std::string> items;   // IRP: one argument per iteration; IRPC: characters
  size_t next = 0;
  size_t iteration = 0;
  size_t count = 1;  // iterations
  int context = -1;
  size_t conditional_depth = 0;  // conditionals open when it started

  // The next line, substituted; false at the end of the last iteration.
  // Every iteration begun adds one to `steps`; it stops early, with
  // iterations left, once `steps` passes `limit`.
  bool next_line(std::string& text, Position& at, uint64_t& steps, uint64_t limit);
  // LOCAL: `name` (upper case) stands for `unique` in the lines that follow,
  // up to the end of this iteration; a parameter of that name stays one.
  void add_local(const std::string& name, std::string unique);

 private:
  void start_iteration();
  Replacements names_;
  bool started_ = false;
};

// The longest line an assembly takes, as written or as an expansion makes it.
constexpr size_t kMaxLineLength = 65536;

// The names LOCAL gives: ??0000, ??0001, ... (more digits after ??FFFF),
// never one that a source file loaded so far writes itself. The first pass
// makes them; the second hands out the same names in the same order, so a
// name means one place in both.
class LocalNames {
 public:
  void start_pass(int pass);
  std::string make(const SourceSet& sources);

 private:
  std::vector<std::string> made_;
  size_t next_ = 0;
  uint64_t counter_ = 0;
};

// Replaces parameters by arguments in one body line. A parameter is replaced
// where it stands as a whole name outside strings, and anywhere it is joined
// to text by `&`, which is dropped; `;;` comments go. A line that would grow
// past kMaxLineLength is cut just past it (so that it is still too long).
std::string substitute(std::string_view line, const Replacements& names);

// Splits the argument text of a macro call or IRP list at commas outside
// strings, parentheses and `<...>`; the outer angle brackets of an argument
// go, blanks around it too.
std::vector<std::string> split_arguments(std::string_view text);

// The line without a `;;` comment (a comment that stays in the macro).
std::string_view strip_macro_comment(std::string_view line);

}  // namespace zlas
