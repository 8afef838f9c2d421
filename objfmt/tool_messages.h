// Messages of the companion programs (librarian, inspector): one line each on
// standard error, "program: text", a place in a file as "file: at offset
// 0x1a2: text". fail() is the one way a run ends early: it prints, then
// throws ToolAbort, which only the program's run function catches.
#pragma once

#include <cstdio>
#include <string>

#include "objfmt/format_error.h"

namespace objfmt {

struct ToolAbort {};

class ToolMessages {
 public:
  ToolMessages(const char* program, std::FILE* err) : program_(program), err_(err) {}

  void warning(const std::string& text);
  void error(const std::string& text);
  [[noreturn]] void fail(const std::string& text);

  // Flushes `out` (the run's standard output) and counts an error, with a
  // message, when any write to it failed: a listing cut short is never a
  // success.
  void check_output(std::FILE* out);

  // "file: at offset 0x...: message"
  static std::string at(const std::string& file, const FormatError& e);

  bool failed() const { return errors_ > 0; }
  int status() const { return errors_ > 0 ? 1 : 0; }
  const char* program() const { return program_; }

 private:
  const char* program_;
  std::FILE* err_;
  unsigned errors_ = 0;
};

}  // namespace objfmt
