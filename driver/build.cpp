#include "driver/build.h"

#include <cstdio>

namespace zlcc {

bool error(const std::string& text) {
  std::fprintf(stderr, "zlcc: error: %s\n", text.c_str());
  return false;
}

void warning(const std::string& text) { std::fprintf(stderr, "zlcc: warning: %s\n", text.c_str()); }

void announce(const Build& b, const Command& c) {
  if (b.options.verbose) std::fprintf(stderr, "%s\n", command_line_text(c).c_str());
}

bool run_step(const Build& b, const Command& c, const std::string& what) {
  announce(b, c);
  std::string why;
  if (run_command(c, why)) return true;
  return error(what + ": " + why);
}

}  // namespace zlcc
