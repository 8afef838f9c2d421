// The one place where the assembler's messages are made.
//
// A message is one line `file:line:column: error: text` on standard error,
// followed by a note for each context the line was read in (innermost
// first): the macro expansion that made it, the INCLUDE that brought its
// file in. Errors are counted and the assembly goes on; `fatal` is the one
// way out of an assembly that cannot go on, and only run_assembler catches it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "asm/source.h"

namespace zlas {

struct AssemblyAbort {};

// A name or text as messages show it: in single quotes.
inline std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }
// An address as messages show it: four hex digits.
std::string hex4(uint32_t address);

// After this many errors the assembly stops.
constexpr int kMaxErrors = 100;

class Diagnostics {
 public:
  explicit Diagnostics(const SourceSet& sources) : sources_(sources) {}

  void error(const Position& at, const std::string& message);
  void warning(const Position& at, const std::string& message);
  // A note on the message before it (dropped while muted).
  void note(const Position& at, const std::string& message);
  [[noreturn]] void fatal(const Position& at, const std::string& message);
  // A message about the command line or a file as a whole: `zlas: error: text`.
  void error(const std::string& message);

  int error_count() const { return errors_; }
  int warning_count() const { return warnings_; }
  // While muted (the first pass) messages are dropped: the second pass meets
  // the same lines and reports them once. `always` ones still go out.
  void set_muted(bool muted) { muted_ = muted; }
  void error_always(const Position& at, const std::string& message);
  // The messages dropped while muted so far (errors, warnings, notes, texts
  // of the source's own).
  int muted_count() const { return muted_count_; }
  // A message of the source's own (.PRINTX): the text as it stands, on a
  // line of its own, once (dropped while muted).
  void print(const std::string& text);
  // Sees every message that goes out, as printed (the listing copies them).
  std::function<void(const std::string&)> listener;

 private:
  void report(const Position& at, const char* kind, const std::string& message);
  std::string where(const Position& at) const;

  // Counts an error; past the limit the assembly stops, so that a fault
  // repeated inside an expansion cannot flood the terminal.
  void count_error();

  const SourceSet& sources_;
  int errors_ = 0;
  int warnings_ = 0;
  bool muted_ = false;
  int muted_count_ = 0;
};

}  // namespace zlas
