// What each program does with outputs that are no plain file of its own: a
// file the assembly read, a directory, a FIFO, the library itself; inputs that
// are FIFOs; two updates of one library at once; standard output that cannot
// be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/zlrun_machine.h"
#include "tools/objbuild/object_builder.h"

namespace {

using objbuild::Bytes;
using objbuild::Library;
using objbuild::Module;
using testsupport::RunResult;
using testsupport::Sandbox;

RunResult zlas(const Sandbox& sb, const std::vector<std::string>& args) { return sb.run(ZLAS_PATH, args); }
RunResult zlar(const Sandbox& sb, const std::vector<std::string>& args) { return sb.run(ZLAR_PATH, args); }

const std::string kInclude = "\tDB 2\n";

bool is_fifo(const Sandbox& sb, const std::string& name) {
  struct stat st {};
  return ::lstat(sb.path(name).c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// ---- zlas ----

struct IncludeCase;
void PrintTo(const IncludeCase& c, std::ostream* os);

struct IncludeCase {
  const char* name;
  std::vector<std::string> args;
  std::string source;
  std::string errors;
};

void PrintTo(const IncludeCase& c, std::ostream* os) { *os << c.name; }

class ZlasOutputOverInclude : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(ZlasOutputOverInclude, IsRefusedAndTheIncludedFileStays) {
  const IncludeCase& c = GetParam();
  Sandbox sb;
  sb.write("t.asm", c.source);
  sb.write("inc.asm", kInclude);
  sb.write("lib/deep.asm", kInclude);
  const RunResult r = zlas(sb, c.args);
  EXPECT_EQ(r.status, 1);
  // The refusal is the last line, after any message of the assembly.
  EXPECT_TRUE(r.errors.size() >= c.errors.size() &&
              r.errors.compare(r.errors.size() - c.errors.size(), c.errors.size(), c.errors) == 0)
      << r.errors;
  EXPECT_EQ(r.errors.find("would replace"), r.errors.rfind("would replace"));
  EXPECT_EQ(testsupport::to_string(sb.read("inc.asm")), kInclude);
  EXPECT_EQ(testsupport::to_string(sb.read("lib/deep.asm")), kInclude);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"inc.asm", "lib/deep.asm", "t.asm"}));
}

const std::string kIncludes = "\tINCLUDE inc.asm\n\tDB 1\n\tEND\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ZlasOutputOverInclude,
    ::testing::Values(IncludeCase{"object",
                                  {"-o", "inc.asm", "t.asm"},
                                  kIncludes,
                                  "zlas: error: inc.asm would replace the included file inc.asm\n"},
                      IncludeCase{"listing",
                                  {"-l", "inc.asm", "t.asm"},
                                  kIncludes,
                                  "zlas: error: inc.asm would replace the included file inc.asm\n"},
                      IncludeCase{"spelt_otherwise",
                                  {"-o", "./inc.asm", "t.asm"},
                                  kIncludes,
                                  "zlas: error: ./inc.asm would replace the included file inc.asm\n"},
                      IncludeCase{"found_through_an_include_directory",
                                  {"-I", "lib", "-o", "lib/deep.asm", "t.asm"},
                                  "\tINCLUDE deep.asm\n\tEND\n",
                                  "zlas: error: lib/deep.asm would replace the included file lib/deep.asm\n"},
                      // A source with errors once removed the object it would have written,
                      // here the included file.
                      IncludeCase{"source_with_errors",
                                  {"-o", "inc.asm", "t.asm"},
                                  "\tINCLUDE inc.asm\n\tNOSUCH\n\tEND\n",
                                  "zlas: error: inc.asm would replace the included file inc.asm\n"}),
    [](const ::testing::TestParamInfo<IncludeCase>& info) { return info.param.name; });

TEST(ZlasOutput, ADirectoryIsNeverRemovedNorReplaced) {
  Sandbox sb;
  std::filesystem::create_directory(sb.path("outdir"));
  sb.write("bad.asm", "\tNOSUCH\n\tEND\n");
  RunResult r = zlas(sb, {"-o", "outdir", "bad.asm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::filesystem::is_directory(sb.path("outdir")));
  sb.write("good.asm", "\tDB 1\n\tEND\n");
  r = zlas(sb, {"-o", "outdir", "good.asm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "zlas: error: cannot write outdir: Is a directory\n");
  EXPECT_TRUE(std::filesystem::is_directory(sb.path("outdir")));
  EXPECT_TRUE(std::filesystem::is_empty(sb.path("outdir")));
}

TEST(ZlasOutput, AFailedAssemblyLeavesAFifoAndRemovesAStaleObject) {
  Sandbox sb;
  sb.write("bad.asm", "\tNOSUCH\n\tEND\n");
  ASSERT_EQ(::mkfifo(sb.path("pipe.o").c_str(), 0644), 0);
  sb.write("stale.o", std::string("an object of an earlier run"));
  EXPECT_EQ(zlas(sb, {"-o", "pipe.o", "bad.asm"}).status, 1);
  EXPECT_TRUE(is_fifo(sb, "pipe.o"));
  EXPECT_EQ(zlas(sb, {"-o", "stale.o", "bad.asm"}).status, 1);
  EXPECT_FALSE(sb.exists("stale.o"));
}

// The module goes into the FIFO as it stands: a reader there gets it, and the
// FIFO stays a FIFO.
TEST(ZlasOutput, AFifoIsWrittenInPlace) {
  Sandbox sb;
  sb.write("t.asm", "\tDB 1,2,3\n\tEND\n");
  ASSERT_EQ(::mkfifo(sb.path("pipe.o").c_str(), 0644), 0);
  const int reader = ::open(sb.path("pipe.o").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const RunResult r = zlas(sb, {"-o", "pipe.o", "t.asm"});
  EXPECT_EQ(r.status, 0) << r.errors;
  Bytes got;
  uint8_t chunk[4096];
  ssize_t n;
  while ((n = ::read(reader, chunk, sizeof chunk)) > 0) got.insert(got.end(), chunk, chunk + n);
  ::close(reader);
  EXPECT_TRUE(is_fifo(sb, "pipe.o"));
  sb.write("got.o", got);
  const RunResult link = sb.run_linker({"-o", "t.com", "got.o"});
  EXPECT_EQ(link.status, 0) << link.output;
  EXPECT_EQ(sb.read("t.com"), (Bytes{0xC3, 0x03, 0x01, 1, 2, 3}));
}

// ---- zlar ----

Module routine(const std::string& name, uint8_t tag) {
  Module m(name);
  m.global(name, objbuild::CODE, 0);
  m.bytes({tag});
  return m;
}

TEST(ZlarOutput, ExtractingOverTheLibraryItselfIsRefused) {
  Sandbox sb;
  Library lib;
  lib.add(routine("PUTC", 0xC9));
  sb.write("PUTC.o", lib.build());  // the library, under the name x would give
  const RunResult r = zlar(sb, {"x", "PUTC.o", "PUTC"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "zlar: PUTC.o: is the library itself: not extracted\n");
  EXPECT_EQ(sb.read("PUTC.o"), lib.build());
}

// A FIFO as an input is refused before it is opened: opening it would wait
// for a writer that may never come. The writer here opens it only once a
// reader has, so that a run that did open it ends (with a different message)
// rather than waits.
TEST(ZlarInput, AFifoIsRefused) {
  Sandbox sb;
  ASSERT_EQ(::mkfifo(sb.path("f").c_str(), 0644), 0);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    while (!done) {
      const int fd = ::open(sb.path("f").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, "xx", 2);
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const RunResult r = zlar(sb, {"r", "l.lib", "f"});
  done = true;
  writer.join();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "zlar: f: cannot read: not a regular file\n");
  EXPECT_FALSE(sb.exists("l.lib"));
}

// Two updates at once: the second waits for the first, so neither loses the
// other's module.
TEST(ZlarUpdate, TwoAtOnceKeepBothModules) {
  Sandbox sb;
  sb.write("a.o", routine("A", 0x0A).build());
  sb.write("b.o", routine("B", 0x0B).build());
  Library base, ab, ba;
  base.add(routine("Q", 0x51));
  ab.add(routine("Q", 0x51)).add(routine("A", 0x0A)).add(routine("B", 0x0B));
  ba.add(routine("Q", 0x51)).add(routine("B", 0x0B)).add(routine("A", 0x0A));
  for (int round = 0; round < 20; ++round) {
    sb.write("l.lib", base.build());
    RunResult ra, rb;
    std::thread first([&] { ra = zlar(sb, {"r", "l.lib", "a.o"}); });
    std::thread second([&] { rb = zlar(sb, {"r", "l.lib", "b.o"}); });
    first.join();
    second.join();
    ASSERT_EQ(ra.status, 0) << ra.errors;
    ASSERT_EQ(rb.status, 0) << rb.errors;
    const Bytes lib = sb.read("l.lib");
    ASSERT_TRUE(lib == ab.build() || lib == ba.build()) << "round " << round << ": a module was lost";
    ASSERT_EQ(sb.files(), (std::vector<std::string>{"a.o", "b.o", "l.lib"}));
  }
}

// ---- standard output that cannot be written ----

struct FullOutputCase {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  int status;
  std::string errors;  // what standard error must hold
};

void PrintTo(const FullOutputCase& c, std::ostream* os) { *os << c.name; }

class FullStandardOutput : public ::testing::TestWithParam<FullOutputCase> {};

TEST_P(FullStandardOutput, IsReportedWithAFailingStatus) {
  if (!std::filesystem::exists("/dev/full")) GTEST_FAIL() << "this system has no /dev/full";
  const FullOutputCase& c = GetParam();
  Sandbox sb;
  Library lib;
  lib.add(routine("PUTC", 0xC9));
  sb.write("l.lib", lib.build());
  sb.write("p.o", routine("MAIN", 0xC9).build());
  sb.write("p.com", Bytes{0xC3, 0x03, 0x01, 0xC9});
  // LD E,'h'; LD C,2; CALL 5; RET: a CP/M program that writes one character.
  sb.write("hi.com", Bytes{0x1E, 'h', 0x0E, 0x02, 0xCD, 0x05, 0x00, 0xC9});
  sb.write("p.sym", std::string("0103 _Corg_\r\n0104 _Cend_\r\n0104 _Dorg_\r\n0104 _Dend_\r\n"));
  // The same run succeeds when its output can be written.
  const RunResult ok = sb.run(c.program, c.args);
  EXPECT_EQ(ok.status, 0) << ok.output << ok.errors;
  sb.send_output_to("/dev/full");
  const RunResult r = sb.run(c.program, c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_NE(r.errors.find(c.errors), std::string::npos) << r.errors;
}

const std::string kNoSpace = "cannot write standard output: No space left on device\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FullStandardOutput,
    ::testing::Values(FullOutputCase{"zlas_help", ZLAS_PATH, {"--help"}, 1, "zlas: error: " + kNoSpace},
                      FullOutputCase{"zlas_version", ZLAS_PATH, {"--version"}, 1, "zlas: error: " + kNoSpace},
                      FullOutputCase{"zlar_help", ZLAR_PATH, {"--help"}, 1, "zlar: " + kNoSpace},
                      FullOutputCase{"zlar_list", ZLAR_PATH, {"t", "l.lib"}, 1, "zlar: " + kNoSpace},
                      FullOutputCase{"zlar_verbose_add", ZLAR_PATH, {"rv", "l.lib", "p.o"}, 1, "zlar: " + kNoSpace},
                      FullOutputCase{"zldump_help", ZLDUMP_PATH, {"--help"}, 1, "zldump: " + kNoSpace},
                      FullOutputCase{"zlrun_help", testsupport::kZlrun, {"--help"}, 1, "zlrun: " + kNoSpace},
                      FullOutputCase{"zlrun_version", testsupport::kZlrun, {"--version"}, 1, "zlrun: " + kNoSpace},
                      FullOutputCase{"zlrun_program", testsupport::kZlrun, {"hi.com"}, 1, "zlrun: " + kNoSpace},
                      FullOutputCase{"zldump_dump", ZLDUMP_PATH, {"l.lib"}, 1, "zldump: " + kNoSpace},
                      FullOutputCase{"zldump_names", ZLDUMP_PATH, {"-s", "l.lib"}, 1, "zldump: " + kNoSpace},
                      FullOutputCase{"zldump_why", ZLDUMP_PATH, {"--why", "p.o", "l.lib"}, 1, "zldump: " + kNoSpace},
                      FullOutputCase{"linker_help", LINKER_PATH, {"--help"}, 1, "linker: " + kNoSpace},
                      FullOutputCase{"linker_version", LINKER_PATH, {"--version"}, 1, "linker: " + kNoSpace},
                      // The linker's messages of a link are not checked: its
                      // status is the count of errors of the link.
                      FullOutputCase{"linker_link", LINKER_PATH, {"-o", "p.com", "p.o"}, 0, ""},
                      // romcv says everything on standard output.
                      FullOutputCase{"romcv_records", ROMCV_PATH, {"p.com", "."}, 1, ""}),
    [](const ::testing::TestParamInfo<FullOutputCase>& info) { return info.param.name; });

}  // namespace
