// zlas with many sources in one run: each to its own object (and listing),
// the options shared, every file the bytes that a run of that source alone
// writes; a source that fails writes nothing of its own and leaves the others
// written; names that would make two sources write one file, or an output
// replace a source, refuse the run before anything is assembled.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <functional>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/asm/zlas_run.h"

namespace {

using testsupport::Bytes;
using testsupport::Sandbox;
using zlastest::run_zlas;

// This source has long names that differ only in their last letters, a call to a name it doesn't
// define, two labels on one address and code in _GSINIT. Anything of this that leaked into the
// next source of the same run would make that source's files differ from those of its run alone.
const char kSdccSource[] =
    "\t.module __mulsint2slong\n\tcall ___sdcc_call_hl\n_short::\n___sdcc_call_iy::\n\t.area _GSINIT\n\tnop\n";

// The files every sandbox starts with; bad.o is an object of an earlier run.
const std::vector<std::pair<std::string, std::string>> kFixture = {
    {"a.asm", "\tPUBLIC\tA1\nA1:\tLXI\tH,A1\n\tRET\n\tEND\n"},
    {"b.asm", "\tEXTRN\tA1\n\tCALL\tA1\n\tDB\t'b'\n\tEND\n"},
    {"bad.asm", "\tNOP\n\tFOO\n\tEND\n"},
    {"bad.o", "an object of an earlier run"},
    {"bad2.asm", " DB X\n"},
    {"d/a.asm", "\tDB\t2\n\tEND\n"},
    {"s1.s", kSdccSource},
    {"s2.s", "\t.module second\n\t.area _CODE\n_second_function::\n\tret\n"},
    {"u.asm", "\tDB\t3\n\tEND\n"},
    {"u.o", "\tDB\t4\n"},
    {"use.asm", "\tINCLUDE\tu.o\n\tEND\n"},
};

void write_fixture(const Sandbox& sb) {
  // The directory has to exist before the loop writes d/a.asm into it.
  std::filesystem::create_directory(sb.path("d"));
  for (const auto& [name, text] : kFixture) sb.write(name, text);
}

// A file the batch writes, and the run of one source that writes the same
// bytes (in a sandbox of its own), as `single_file`.
struct Made {
  // The name in the sandbox of the batch. It can differ from single_file: with --output-dir the
  // batch writes d/a.o, which is compared with the a.o of a plain run.
  std::string file;
  std::vector<std::string> single_args;
  std::string single_file;
};

// One row: a command line with the exact status and error text it gives, and the change it makes
// to the directory. A row whose made and removed are both empty says that the run leaves the set
// of files as it was.
struct BatchCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string errors;
  std::vector<Made> made;
  std::vector<std::string> removed;                // fixture files the run removes
  // Runs in the sandbox of every comparison run as well, so it must work on a freshly written
  // fixture each time. Rows may leave it out; the test looks before calling, since calling an
  // empty std::function throws.
  std::function<void(const Sandbox&)> setup = {};  // before the run
  std::function<void(const Sandbox&)> check = {};  // after it
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of the bytes of the struct.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class Batch : public ::testing::TestWithParam<BatchCase> {};

// Runs the batch once, compares the list of files with the one worked out from the row, and then
// repeats each expected output as a run of its own to compare the bytes. No expected object is
// stored, so a change of the object format needs no change here.
TEST_P(Batch, WritesWhatEachSourceAloneWrites) {
  const BatchCase& c = GetParam();
  Sandbox sb;
  write_fixture(sb);
  if (c.setup) c.setup(sb);
  // Taken after setup, so that what setup adds or replaces belongs to the starting state and isn't
  // counted as output.
  const std::vector<std::string> before = sb.files();
  const zlastest::ZlasRun r = run_zlas(sb, c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.errors);
  EXPECT_EQ(r.out, "");

  std::vector<std::string> expected;
  for (const std::string& f : before)
    if (std::find(c.removed.begin(), c.removed.end(), f) == c.removed.end()) expected.push_back(f);
  // Nothing removes duplicates here, so a row must not list in made a file that exists before the
  // run, unless removed names it too.
  for (const Made& m : c.made) expected.push_back(m.file);
  std::sort(expected.begin(), expected.end());
  // Comparing the whole list also catches files that nobody expected, such as the object of a
  // failed source.
  EXPECT_EQ(sb.files(), expected);

  for (const Made& m : c.made) {
    Sandbox single;
    write_fixture(single);
    if (c.setup) c.setup(single);
    // The status is not checked, because a single run may rightly fail: bad.lst comes from
    // assembling bad.asm, which ends with an error and still writes its listing.
    const zlastest::ZlasRun alone = run_zlas(single, m.single_args);
    // Both files must exist before their bytes are compared; on failure the messages of the single
    // run tell why its file is missing.
    ASSERT_TRUE(single.exists(m.single_file)) << m.file << ": " << alone.err;
    ASSERT_TRUE(sb.exists(m.file)) << m.file;
    EXPECT_EQ(sb.read(m.file), single.read(m.single_file)) << m.file;
  }
  // The fixture's files that stay are as they were.
  for (const auto& [name, text] : kFixture) {
    const bool made =
        std::find_if(c.made.begin(), c.made.end(), [&](const Made& m) { return m.file == name; }) != c.made.end();
    const bool removed = std::find(c.removed.begin(), c.removed.end(), name) != c.removed.end();
    // Setup can turn a fixture name into something else. In the FIFO row bad.o is neither made nor
    // removed, and reading a FIFO that has no writer would block the test.
    if (!made && !removed && std::filesystem::is_regular_file(sb.path(name))) {
      EXPECT_EQ(testsupport::to_string(sb.read(name)), text) << name;
    }
  }
  if (c.check) c.check(sb);
}

bool is_fifo(const Sandbox& sb, const std::string& name) {
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link to a FIFO doesn't count, and a missing file
  // gives false.
  return ::lstat(sb.path(name).c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

const std::string kRefusedOne = "-o names the object module of one source, and 2 sources are given";

// Clashes among the given sources and outputs stop the run before any output, so those rows make
// nothing. A clash with an included file shows only once the including source has been read, so
// there use.o is already written. A failing source takes its old bad.o with it, hence bad.o in
// removed. Listings are made with -l before and after the sources, to show that the place doesn't
// matter. Each row's name becomes part of a test name and must be unique, made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Batch,
    ::testing::Values(
        BatchCase{
            "several_sources", {"a.asm", "b.asm"}, 0, "", {{"a.o", {"a.asm"}, "a.o"}, {"b.o", {"b.asm"}, "b.o"}}, {}},
        BatchCase{"one_failing_leaves_the_others_written",
                  {"a.asm", "bad.asm", "b.asm"},
                  1,
                  "bad.asm:2:2: error: unknown instruction 'FOO'\n",
                  {{"a.o", {"a.asm"}, "a.o"}, {"b.o", {"b.asm"}, "b.o"}},
                  {"bad.o"}},
        BatchCase{"each_source_reported_under_its_own_name",
                  {"bad.asm", "bad2.asm"},
                  1,
                  "bad.asm:2:2: error: unknown instruction 'FOO'\nbad2.asm:1:5: error: undefined symbol 'X'\n",
                  {},
                  {"bad.o"}},
        BatchCase{"listings",
                  {"a.asm", "bad.asm", "b.asm", "-l"},
                  1,
                  "bad.asm:2:2: error: unknown instruction 'FOO'\n",
                  {{"a.o", {"-l", "a.asm"}, "a.o"},
                   {"a.lst", {"-l", "a.asm"}, "a.lst"},
                   {"bad.lst", {"bad.asm", "-l"}, "bad.lst"},
                   {"b.o", {"b.asm", "-l"}, "b.o"},
                   {"b.lst", {"b.asm", "-l"}, "b.lst"}},
                  {"bad.o"}},
        BatchCase{"output_dir",
                  {"--output-dir", "d", "a.asm", "b.asm", "-l"},
                  0,
                  "",
                  {{"d/a.o", {"-l", "a.asm"}, "a.o"},
                   {"d/a.lst", {"-l", "a.asm"}, "a.lst"},
                   {"d/b.o", {"b.asm"}, "b.o"},
                   {"d/b.lst", {"b.asm", "-l"}, "b.lst"}},
                  {}},
        BatchCase{"one_name_in_two_directories",
                  {"a.asm", "d/a.asm"},
                  0,
                  "",
                  {{"a.o", {"a.asm"}, "a.o"}, {"d/a.o", {"d/a.asm"}, "d/a.o"}},
                  {}},
        BatchCase{
            "o_with_two_sources", {"-o", "x.o", "a.asm", "b.asm"}, 1, "zlas: error: " + kRefusedOne + "\n", {}, {}},
        BatchCase{"listing_file_with_two_sources",
                  {"-l", "x.lst", "a.asm", "b.asm"},
                  1,
                  "zlas: error: -l x.lst names the listing of one source, and 2 sources are given (-l after the "
                  "sources lists each under its own name)\n",
                  {},
                  {}},
        BatchCase{"same_object_spelt_otherwise",
                  {"a.asm", "b.asm", "./a.asm"},
                  1,
                  "zlas: error: a.asm and ./a.asm would both write ./a.o\n",
                  {},
                  {}},
        BatchCase{"same_object_in_the_output_dir",
                  {"--output-dir", "d", "a.asm", "d/a.asm"},
                  1,
                  "zlas: error: a.asm and d/a.asm would both write d/a.o\n",
                  {},
                  {}},
        BatchCase{"same_listing_through_a_link",
                  {"a.asm", "b.asm", "-l"},
                  1,
                  "zlas: error: a.asm and b.asm would both write b.lst\n",
                  {},
                  {},
                  [](const Sandbox& sb) { std::filesystem::create_symlink("b.lst", sb.path("a.lst")); }},
        BatchCase{"object_over_another_source",
                  {"u.asm", "u.o"},
                  1,
                  "zlas: error: u.o would replace the source u.o\n",
                  {},
                  {}},
        BatchCase{"object_over_a_file_an_earlier_source_included",
                  {"use.asm", "u.asm"},
                  1,
                  "zlas: error: u.o would replace the included file u.o\n",
                  {{"use.o", {"use.asm"}, "use.o"}},
                  {}},
        BatchCase{"an_object_that_cannot_be_written_stays",
                  {"a.asm", "b.asm"},
                  1,
                  "zlas: error: cannot write b.o: Is a directory\n",
                  {{"a.o", {"a.asm"}, "a.o"}},
                  {},
                  [](const Sandbox& sb) { std::filesystem::create_directory(sb.path("b.o")); },
                  [](const Sandbox& sb) { EXPECT_TRUE(std::filesystem::is_empty(sb.path("b.o"))); }},
        BatchCase{"a_fifo_of_a_failed_source_stays",
                  {"bad.asm", "a.asm"},
                  1,
                  "bad.asm:2:2: error: unknown instruction 'FOO'\n",
                  {{"a.o", {"a.asm"}, "a.o"}},
                  {},
                  [](const Sandbox& sb) {
                    // The fixture has already written bad.o as a regular file, and mkfifo fails on
                    // a name that exists.
                    std::filesystem::remove(sb.path("bad.o"));
                    // A fatal assertion leaves only this lambda, not the test that called it.
                    ASSERT_EQ(::mkfifo(sb.path("bad.o").c_str(), 0644), 0);
                  },
                  [](const Sandbox& sb) { EXPECT_TRUE(is_fifo(sb, "bad.o")); }},
        BatchCase{"sdcc_dialect_for_every_source",
                  {"--sdcc", "s1.s", "s2.s"},
                  0,
                  "",
                  {{"s1.o", {"--sdcc", "s1.s"}, "s1.o"},
                   {"s1.names", {"--sdcc", "s1.s"}, "s1.names"},
                   {"s2.o", {"--sdcc", "s2.s"}, "s2.o"},
                   {"s2.names", {"--sdcc", "s2.s"}, "s2.names"}},
                  {}},
        BatchCase{"dialect_told_by_each_source",
                  {"s1.s", "a.asm", "-l"},
                  0,
                  "",
                  {{"s1.o", {"s1.s", "-l"}, "s1.o"},
                   {"s1.lst", {"s1.s", "-l"}, "s1.lst"},
                   {"s1.names", {"s1.s"}, "s1.names"},
                   {"a.o", {"a.asm"}, "a.o"},
                   {"a.lst", {"a.asm", "-l"}, "a.lst"}},
                  {}}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

// The objects of one run link into the bytes the sources mean.
TEST(Batch, ObjectsOfOneRunLinkIntoTheImage) {
  Sandbox sb;
  write_fixture(sb);
  const zlastest::ZlasRun r = run_zlas(sb, {"a.asm", "b.asm"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Linking is the check that the objects also fit each other, which comparing them with single
  // runs can't show.
  const auto linked = sb.run_linker({"-b", "0", "-c", "0", "-o", "prog.bin", "a.o", "b.o"});
  ASSERT_EQ(linked.status, 0) << linked.output;
  // a.o comes first, at 0: LXI H,A1 and RET take 4 bytes, and A1 is 0000. b.o follows at 4 with
  // CALL A1, whose address is therefore 00 00 as well, and the byte 'b'.
  EXPECT_EQ(sb.read("prog.bin"), (Bytes{0x21, 0x00, 0x00, 0xC9, 0xCD, 0x00, 0x00, 'b'}));
}

}  // namespace
