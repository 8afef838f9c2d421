// Messages: position, kind, text, and the chain of contexts.
#include "asm/diagnostics.h"

#include <cstdio>
#include <vector>

namespace zlas {

// The line is left out when it is 0, and the column with it, so a position can shrink to the bare
// path.
std::string Diagnostics::where(const Position& at) const {
  std::string s = at.file >= 0 ? sources_.file(at.file).path : std::string("<command line>");
  if (at.line > 0) s += ":" + std::to_string(at.line);
  if (at.line > 0 && at.column > 0) s += ":" + std::to_string(at.column);
  return s;
}

void Diagnostics::report(const Position& at, const char* kind, const std::string& message) {
  std::string text = where(at) + ": " + kind + ": " + message + "\n";
  std::vector<int> chain;
  // Innermost context first; a negative context ends the chain.
  for (int c = at.context; c >= 0; c = sources_.context(c).at.context) chain.push_back(c);
  // A runaway recursion makes a long chain: its ends say what happened.
  constexpr size_t kHead = 3, kTail = 2;
  for (size_t i = 0; i < chain.size(); ++i) {
    // With 10 levels, 0 to 2 are printed, the note says 5 more, and `i` becomes 7, which the
    // loop's increment turns into 8, so 8 and 9 follow. Six levels are printed in full: the note
    // would replace a single line.
    if (chain.size() > kHead + kTail + 1 && i == kHead) {
      text += "note: (" + std::to_string(chain.size() - kHead - kTail) + " more levels)\n";
      i = chain.size() - kTail - 1;
      continue;
    }
    const Context& ctx = sources_.context(chain[i]);
    const char* what = ctx.kind == ContextKind::Include ? "included from here"
                       : ctx.kind == ContextKind::Macro ? "in expansion of macro '"
                                                        : "in expansion of a repeat block";
    text += where(ctx.at) + ": note: " + what;
    if (ctx.kind == ContextKind::Macro) text += ctx.name + "'";
    text += "\n";
  }
  std::fputs(text.c_str(), stderr);
  if (listener) listener(text);
}

void Diagnostics::count_error() {
  // Errors 1 to 99 return here; the 100th, already reported by the caller, stops the assembly.
  if (++errors_ < kMaxErrors) return;
  const std::string text = "zlas: error: too many errors (" + std::to_string(kMaxErrors) + "); assembly stopped\n";
  std::fputs(text.c_str(), stderr);
  if (listener) listener(text);
  throw AssemblyAbort{};
}

void Diagnostics::error(const Position& at, const std::string& message) {
  // A muted error adds to `muted_count_` alone, so it neither shows in `error_count()` nor brings
  // the limit nearer.
  if (muted_) return void(++muted_count_);
  report(at, "error", message);
  count_error();
}

void Diagnostics::error_always(const Position& at, const std::string& message) {
  report(at, "error", message);
  count_error();
}

void Diagnostics::warning(const Position& at, const std::string& message) {
  if (muted_) return void(++muted_count_);
  ++warnings_;
  report(at, "warning", message);
}

void Diagnostics::note(const Position& at, const std::string& message) {
  if (muted_) return void(++muted_count_);
  const std::string text = where(at) + ": note: " + message + "\n";
  std::fputs(text.c_str(), stderr);
  if (listener) listener(text);
}

std::string hex4(uint32_t address) {
  char text[8];
  // The mask keeps the text to four digits, which fit the buffer with their terminator: 12345H
  // gives 2345.
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(address & 0xFFFF));
  return text;
}

void Diagnostics::print(const std::string& text) {
  if (muted_) return void(++muted_count_);
  std::fprintf(stderr, "%s\n", text.c_str());
}

void Diagnostics::fatal(const Position& at, const std::string& message) {
  // Counted directly, not through `count_error`, which at the limit would add its own message and
  // throw before this one is reported.
  ++errors_;
  report(at, "error", message);
  throw AssemblyAbort{};
}

// No test for muting here: a message without a source position goes out in either pass.
void Diagnostics::error(const std::string& message) {
  const std::string text = "zlas: error: " + message + "\n";
  std::fputs(text.c_str(), stderr);
  count_error();
}

}  // namespace zlas
