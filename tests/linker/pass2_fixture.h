// Shared helpers of the pass-2 tests: expected console text, images built by
// hand, whole links run in a sandbox, and in-process runs that end in fatal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "linker/diagnostics.h"
#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"

namespace pass2test {

using objbuild::Bytes;

using linkfix::kBanner;
// The summary line the linker prints between the passes.
constexpr auto* summary = &linkfix::summary_line;

// A word as the target stores it, low byte first.
inline Bytes le(uint16_t w) { return Bytes{static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)}; }

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Places b into image at offset at; the image must be long enough.
inline void put(Bytes& image, size_t at, const Bytes& b) {
  for (size_t i = 0; i < b.size(); ++i) image.at(at + i) = b[i];
}

// Bytes as hexadecimal text, 16 to a line, so that a failed comparison shows
// where two images part.
inline std::string hex(const Bytes& b) {
  std::string out;
  char cell[24];
  for (size_t i = 0; i < b.size(); ++i) {
    if (i % 16 == 0) {
      std::snprintf(cell, sizeof cell, "%05zx:", i);
      out += (i ? "\n" : "") + std::string(cell);
    }
    std::snprintf(cell, sizeof cell, " %02x", b[i]);
    out += cell;
  }
  return out;
}

// One whole run of the linker program in a sandbox.
struct LinkResult {
  testsupport::RunResult run;
  bool has_image = false;
  Bytes image;  // the output file, when there is one
};

// Writes the input files into the sandbox, runs the linker with args and
// reads the file named output.
inline LinkResult link_in(const testsupport::Sandbox& sb, const std::vector<std::pair<std::string, Bytes>>& files,
                          const std::vector<std::string>& args, const std::string& output) {
  for (const auto& [name, bytes] : files) sb.write(name, bytes);
  LinkResult r;
  r.run = sb.run_linker(args);
  r.has_image = sb.exists(output);
  if (r.has_image) r.image = sb.read(output);
  return r;
}

// Messages of an in-process run, written to a temporary file.
class CapturedOutput {
 public:
  CapturedOutput() : f_(std::tmpfile()) {}
  ~CapturedOutput() {
    if (f_) std::fclose(f_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::FILE* file() const { return f_; }
  // Everything written so far.
  std::string text() const {
    std::fflush(f_);
    long end = std::ftell(f_);
    std::string s(static_cast<size_t>(end), '\0');
    std::rewind(f_);
    size_t n = std::fread(s.data(), 1, s.size(), f_);
    s.resize(n);
    std::fseek(f_, 0, SEEK_END);
    return s;
  }

 private:
  std::FILE* f_;
};

// Runs f in-process; returns the status of the fatal error that ended it, or
// -1 when it returned normally.
template <class F>
int status_of(F&& f) {
  try {
    f();
  } catch (const linker::LinkAbort& abort) {
    return abort.status;
  }
  return -1;
}

}  // namespace pass2test
