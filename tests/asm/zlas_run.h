// Running zlas in a sandbox: its exit status, what it wrote to standard
// output and to standard error, each on its own.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace zlastest {

struct ZlasRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline ZlasRun run_zlas(const testsupport::Sandbox& sb, const std::vector<std::string>& args) {
  std::vector<std::string> sh{"-c", "exec \"$0\" \"$@\" 2>zlas-stderr", ZLAS_PATH};
  sh.insert(sh.end(), args.begin(), args.end());
  const testsupport::RunResult r = sb.run("/bin/sh", sh);
  ZlasRun out{r.status, r.output, testsupport::to_string(sb.read("zlas-stderr"))};
  std::remove(sb.path("zlas-stderr").c_str());
  return out;
}

// Assembles `source` as t.asm; the object module's bytes, or none.
inline testsupport::Bytes assemble(const testsupport::Sandbox& sb, const std::string& source, ZlasRun* run = nullptr,
                                   const std::vector<std::string>& options = {}) {
  sb.write("t.asm", source);
  std::vector<std::string> args = options;
  args.push_back("t.asm");
  const ZlasRun r = run_zlas(sb, args);
  if (run) *run = r;
  return sb.exists("t.o") ? sb.read("t.o") : testsupport::Bytes{};
}

// The inspector's text of the one module in `file`, from its header sizes
// on (the lines naming the file and the module left out).
inline std::string inspect_module(const testsupport::Sandbox& sb, const std::string& file) {
  const testsupport::RunResult r = sb.run(ZLDUMP_PATH, {file});
  if (r.status != 0) return "zldump failed: " + r.output;
  std::string text = r.output;
  for (int line = 0; line < 3; ++line) {
    const size_t end = text.find('\n');
    if (end == std::string::npos) return "no module in: " + r.output;
    text.erase(0, end + 1);
  }
  return text;
}

}  // namespace zlastest
