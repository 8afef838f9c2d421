/*
 * Prints a tool's messages on its error stream and counts the errors, from which failed() and
 * status() are answered; warnings leave the count alone.
 */
#include "objfmt/tool_messages.h"

#include <cerrno>
#include <cstring>

namespace objfmt {

void ToolMessages::warning(const std::string& text) { std::fprintf(err_, "%s: warning: %s\n", program_, text.c_str()); }

void ToolMessages::error(const std::string& text) {
  ++errors_;
  std::fprintf(err_, "%s: %s\n", program_, text.c_str());
}

void ToolMessages::fail(const std::string& text) {
  error(text);
  std::fflush(err_);
  throw ToolAbort{};
}

void ToolMessages::check_output(std::FILE* out) {
  // Cleared so that an old errno is not reported; if ferror() alone shows an earlier failed write,
  // errno may still be 0 and EIO is used.
  errno = 0;
  if (std::fflush(out) == 0 && !std::ferror(out)) return;
  error(std::string("cannot write standard output: ") + std::strerror(errno ? errno : EIO));
}

std::string ToolMessages::at(const std::string& file, const FormatError& e) {
  char place[32];
  std::snprintf(place, sizeof place, "0x%llx", static_cast<unsigned long long>(e.offset));
  return file + ": at offset " + place + ": " + e.message;
}

}  // namespace objfmt
