// Macros and repeat blocks: their bodies, their arguments, their expansion.
//
// A body is kept as the lines it was written with, each cut once, as it is
// added, into the text that stays and the names an expansion may replace.
// An expansion hands its lines out one at a time, with the parameters
// replaced by the arguments and the LOCAL names by names unique to the
// expansion, so a LOCAL statement inside the body takes effect for the
// lines that follow it; a line only concatenates its pieces.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asm/characters.h"
#include "asm/source.h"

namespace zlas {

struct BodyLine {
  std::string text;
  Position at;
};

// Parameter and LOCAL names are the same in any case: kept in upper case
// and looked up as written by their hash (the lexer's, `chars::name_hash`),
// each letter taken as its upper case. A few names are searched in turn;
// more get an open-addressed index of (entry) slots, at most half full.
class NameIndex {
 public:
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void clear();
  // The entry of `name` (upper case), made if it has none yet.
  size_t add(std::string_view name);
  // The entry of the name spelled `name`, of hash `hash`, or -1.
  int32_t find(std::string_view name, uint32_t hash) const;

 private:
  struct Entry {
    uint32_t hash;
    std::string name;
  };
  static constexpr size_t kSearchedInTurn = 8;
  void index(size_t entry);

  std::vector<Entry> entries_;
  std::vector<int32_t> slots_;  // entry + 1, 0 empty; a power of two
};

// What the LOCAL names of one iteration stand for.
class LocalMap {
 public:
  bool empty() const { return names_.empty(); }
  void clear() {
    names_.clear();
    unique_.clear();
    marks_ = 0;
  }
  // `name` (upper case) stands for `unique` from now on.
  void set(std::string_view name, std::string unique);
  // What the name spelled `name`, of hash `hash`, stands for, if anything.
  // Most names asked about are none of them, which the mark of the hash
  // alone tells.
  const std::string* find(std::string_view name, uint32_t hash) const {
    if ((marks_ & mark_of(hash)) == 0) return nullptr;
    const int32_t k = names_.find(name, hash);
    return k < 0 ? nullptr : &unique_[static_cast<size_t>(k)];
  }

 private:
  static uint64_t mark_of(uint32_t hash) { return uint64_t{1} << (hash >> 26); }
  NameIndex names_;
  std::vector<std::string> unique_;  // by entry
  uint64_t marks_ = 0;               // a bit for each name's hash, of 64
};

// The lines of a macro, REPT, IRP or IRPC body. A name is replaced where it
// stands as a whole name outside strings, and anywhere it is joined to text
// by `&`, which is dropped; `;;` comments go. Each line is cut as it is
// added: its text without the `;;` comment, and the names in it that could
// be replaced (a name in a string not joined by `&` never is, nor what
// follows a `;`), each with the parameter it spells once they are set.
class Body {
 public:
  void push_back(BodyLine line);
  // Back to a body of no lines and no parameters, its storage kept.
  void clear();
  // The parameters (upper case): a name that spells one stands for its
  // argument, the first parameter of a name counting.
  void set_params(const std::vector<std::string>& params);
  bool is_param(std::string_view name) const { return param(name, chars::name_hash(name)) >= 0; }

  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  const BodyLine& operator[](size_t i) const { return lines_[i].line; }
  const BodyLine& back() const { return lines_.back().line; }

  // Line `i` with the parameters replaced by `args` (a parameter without
  // an argument by nothing) and the names of `locals` by theirs, into
  // `out`. A line that would grow past kMaxLineLength is cut just past it
  // (so that it is still too long).
  void expand(size_t i, std::span<const std::string> args, const LocalMap& locals, std::string& out) const;

 private:
  struct Name {
    uint32_t begin = 0;  // in the line's text
    uint32_t end = 0;
    uint32_t hash = 0;           // chars::name_hash of its spelling
    int32_t param = -1;          // the parameter it spells, if any
    bool in_string = false;      // replaced only when joined by `&`
    bool joined_before = false;  // an `&` just before it
    bool joined_after = false;   // an `&` just after it
  };
  struct Cut {
    uint32_t length = 0;  // of the text without the `;;` comment
    uint32_t first_name = 0;
    uint32_t end_name = 0;
    bool has_params = false;  // a name of it spells a parameter
  };

  struct Line {
    BodyLine line;
    Cut cut;
  };
  // The first parameter spelled `name`, or -1.
  int32_t param(std::string_view name, uint32_t hash) const {
    const int32_t k = param_names_.find(name, hash);
    return k < 0 ? -1 : param_at_[static_cast<size_t>(k)];
  }

  std::vector<Line> lines_;
  std::vector<Name> names_;
  NameIndex param_names_;
  std::vector<int32_t> param_at_;  // by entry of param_names_: the first parameter of that name
};

struct MacroDef {
  std::string name;
  std::shared_ptr<const Body> body;  // its parameters set
  Position defined;
};

enum class BlockKind : uint8_t { Macro, Rept, Irp, Irpc };

struct Expansion {
  BlockKind kind = BlockKind::Macro;
  std::shared_ptr<const Body> body;
  std::vector<std::string> args;   // a macro's arguments
  std::vector<std::string> items;  // IRP: one argument per iteration; IRPC: characters
  size_t next = 0;
  size_t iteration = 0;
  size_t count = 1;  // iterations
  int context = -1;
  size_t conditional_depth = 0;  // conditionals open when it started

  // The next line, substituted; false at the end of the last iteration.
  // Every iteration begun adds one to `steps`; it stops early, with
  // iterations left, once `steps` passes `limit`. Each iteration starts
  // with no LOCAL names.
  bool next_line(std::string& text, Position& at, uint64_t& steps, uint64_t limit);
  // LOCAL: `name` (upper case) stands for `unique` in the lines that follow,
  // up to the end of this iteration; a parameter of that name stays one.
  void add_local(const std::string& name, std::string unique);

 private:
  LocalMap locals_;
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

// Splits the argument text of a macro call or IRP list at commas outside
// strings, parentheses and `<...>`; the outer angle brackets of an argument
// go, blanks around it too.
std::vector<std::string> split_arguments(std::string_view text);

// The line without a `;;` comment (a comment that stays in the macro).
std::string_view strip_macro_comment(std::string_view line);

}  // namespace zlas
