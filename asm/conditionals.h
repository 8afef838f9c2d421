// Conditional assembly: the stack of open IFs and what each condition is.
//
// A line is assembled while every open IF on the stack is in its true
// branch. In a false branch only the conditional directives are looked at,
// so that the stack follows the nesting.
#pragma once

#include <cstddef>
#include <vector>

#include "asm/directives.h"
#include "asm/source.h"

namespace zlas {

class Assembly;

struct Conditional {
  bool parent_active;
  bool active;
  bool taken;  // some branch was taken
  bool else_seen;
  Position at;
};

class Conditionals {
 public:
  bool active() const { return open_.empty() || open_.back().active; }
  size_t depth() const { return open_.size(); }
  const std::vector<Conditional>& open() const { return open_; }
  void push(const Conditional& c) { open_.push_back(c); }
  Conditional* innermost() { return open_.empty() ? nullptr : &open_.back(); }
  void pop() { open_.pop_back(); }
  // Closes the IFs from `depth` on (a file or an expansion ended, or END).
  void close_from(size_t depth) { open_.resize(depth); }
  void clear() { open_.clear(); }

 private:
  std::vector<Conditional> open_;
};

// IF, IFF, IF1, IF2, IFDEF, IFNDEF, IFB, IFNB, IFIDN, IFDIF, ELSE, ENDIF.
void conditional(Assembly& a, Directive d, size_t pos);

// A statement in a false branch: only a conditional directive counts.
void skipped_statement(Assembly& a);

}  // namespace zlas
