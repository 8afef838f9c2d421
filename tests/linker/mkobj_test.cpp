// mkobj never writes its output over its own input, however the two names
// are spelt: the text stays as it was and the status is 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tools/objbuild/object_text.h"

namespace {

using testsupport::RunResult;
using testsupport::Sandbox;

// WritesAnotherOutput compiles this same text with status 0, so the status 1 in
// NeverOverwritesItsInput comes from the names and not from the text.
const std::string kText =
    "module message\n"
    "  global greeting data 0\n"
    "  to-data\n"
    "  bytes \"Hi\" 00\n"
    "  end\n";

TEST(Mkobj, NeverOverwritesItsInput) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> args;
  };
  // The last case passes no -o at all: for an input already ending in .o, the name mkobj picks by
  // itself is the input again.
  for (const Case& c : {Case{"same_name", "ok.txt", {"ok.txt", "-o", "ok.txt"}},
                        Case{"same_file_spelt_otherwise", "ok.txt", {"ok.txt", "-o", "./ok.txt"}},
                        Case{"default_name_is_the_input", "sub/ok.o", {"sub/ok.o"}}}) {
    SCOPED_TRACE(c.name);
    Sandbox sb;
    sb.write(c.input, kText);
    RunResult r = sb.run(MKOBJ_PATH, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(sb.read(c.input), testsupport::to_bytes(kText));
    // The input is the sole file left, so the refusal leaves no partly written output behind
    // either.
    EXPECT_EQ(sb.files(), std::vector<std::string>{c.input});
  }
}

TEST(Mkobj, WritesAnotherOutput) {
  Sandbox sb;
  sb.write("ok.txt", kText);
  RunResult r = sb.run(MKOBJ_PATH, {"ok.txt", "-o", "ok.obj"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(sb.read("ok.txt"), testsupport::to_bytes(kText));
  EXPECT_EQ(sb.read("ok.obj"), objbuild::compile_text(kText, "ok.txt").bytes);
}

}  // namespace
