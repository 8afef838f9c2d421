// zlar end to end: libraries made from modules built by the fixture builder,
// listed, changed, reordered and linked with the linker.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"
#include "z80link/version.h"

namespace {

using objbuild::Bytes;
using objbuild::Library;
using objbuild::Module;
using testsupport::RunResult;
using testsupport::Sandbox;
namespace op = objbuild::op;

// A module of one code byte, its tag, defining `name` and calling each of `needs`.
Module routine(const std::string& name, char tag, const std::vector<std::string>& needs = {}) {
  Module m(name);
  m.global(name, objbuild::CODE, 0);
  m.bytes({static_cast<uint8_t>(tag)});
  // A call is an opcode byte and a two-byte address, so a routine's code takes 1 + 3 bytes per
  // need: "puts" with one need is 4 bytes, which the listings show as "code 0004".
  for (const std::string& n : needs) m.call().word(op::symbol(m.external(n)));
  return m;
}

// The main program: 'M', then a call of `wants`.
Module main_program(const std::string& wants) {
  Module m("MAIN");
  m.global("main", objbuild::CODE, 0);
  m.bytes({'M'}).call().word(op::symbol(m.external(wants)));
  return m;
}

// Output and errors come back as separate strings, which lets the tests tell warnings from
// listings.
RunResult zlar(const Sandbox& box, const std::vector<std::string>& args) { return box.run(ZLAR_PATH, args); }

// The com image a link of main.o with the library leaves.
Bytes linked(const Sandbox& box, const std::string& lib) {
  // main.o must already be in the sandbox. A second call writes over out.com, but the bytes of the
  // first have been read by then, so two results can be compared in one expression.
  const RunResult r = box.run_linker({"main.o", lib, "-o", "out.com"});
  // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so compiles
  // only in a void function.
  EXPECT_EQ(r.status, 0) << r.output;
  return box.read("out.com");
}

TEST(Zlar, BuildsALibraryThatLinksLikeOneLaidOutByHand) {
  Sandbox box;
  box.write("main.o", main_program("puts").build());
  // One object file holds two modules here, and the library is expected to take them as separate
  // modules in the same order.
  box.write("io.o", objbuild::object_file({routine("puts", 'S', {"putc"}), routine("putc", 'C')}));
  const RunResult r = zlar(box, {"r", "io.lib", "io.o"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors, "");
  Library expected;
  expected.add(routine("puts", 'S', {"putc"})).add(routine("putc", 'C'));
  EXPECT_EQ(box.read("io.lib"), expected.build());
  box.write("hand.lib", expected.build());
  EXPECT_EQ(linked(box, "io.lib"), linked(box, "hand.lib"));
  // The complete file list also shows that zlar left no temporary file behind. out.com comes from
  // the links above.
  EXPECT_EQ(box.files(), (std::vector<std::string>{"hand.lib", "io.lib", "io.o", "main.o", "out.com"}));
}

TEST(Zlar, ListsModulesWithSizesAndNames) {
  Sandbox box;
  Module two = routine("fmt", 'F');
  // A second name at offset 0 adds an entry to the row's name list but no code, so the row still
  // says code 0001.
  two.global("fmt2", objbuild::CODE, 0);
  two.udata_size(4);
  box.write("a.o", objbuild::object_file({two, routine("putc", 'C')}));
  ASSERT_EQ(zlar(box, {"r", "a.lib", "a.o"}).status, 0);
  const RunResult r = zlar(box, {"t", "a.lib"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            "fmt       code 0001  data 0000  udata 0004  fmt fmt2\n"
            "putc      code 0001  data 0000  udata 0000  putc\n");
}

TEST(Zlar, ReplacesInPlaceDeletesAndExtracts) {
  Sandbox box;
  box.write("a.o", objbuild::object_file({routine("one", '1'), routine("two", '2'), routine("three", '3')}));
  box.write("new.o", routine("two", 'X').build());
  ASSERT_EQ(zlar(box, {"r", "l.lib", "a.o"}).status, 0);
  // The module is matched by its own name, "two", and not by its file name. The message gives
  // both.
  RunResult r = zlar(box, {"rv", "l.lib", "new.o"});
  EXPECT_EQ(r.output, "r - two (new.o)\n");
  r = zlar(box, {"dv", "l.lib", "one"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "d - one\n");
  // The new "two" stands where the old one stood, between "one" and "three". Had it been appended,
  // "three" would come first once "one" is deleted.
  Library expected;
  expected.add(routine("two", 'X')).add(routine("three", '3'));
  EXPECT_EQ(box.read("l.lib"), expected.build());

  r = zlar(box, {"x", "l.lib", "three"});
  EXPECT_EQ(r.status, 0);
  // The extracted file must equal the module as it was built, without padding or other traces of
  // its stay in the library.
  EXPECT_EQ(box.read("three.o"), routine("three", '3').build());
  EXPECT_FALSE(box.exists("two.o"));

  // A failed delete must leave the library byte for byte as the last successful one left it.
  r = zlar(box, {"d", "l.lib", "nosuch"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "zlar: l.lib: no module \"nosuch\"\n");
  EXPECT_EQ(box.read("l.lib"), expected.build());
}

// putc comes first, puts needs it: a link that wants only puts misses putc.
TEST(Zlar, WarnsAboutAModuleThatNeedsAnEarlierOneAndReorders) {
  Sandbox box;
  box.write("main.o", main_program("puts").build());
  box.write("io.o",
            objbuild::object_file({routine("putc", 'C'), routine("other", 'O'), routine("puts", 'S', {"putc"})}));
  // The order is only warned about: the status is 0 and the library is written, as the failing
  // link below and the later reorder need it.
  RunResult r = zlar(box, {"r", "io.lib", "io.o"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors,
            "zlar: warning: io.lib: module \"puts\" needs \"putc\", which only the earlier module \"putc\" "
            "defines: a link that does not already need it leaves \"putc\" out\n");
  EXPECT_NE(box.run_linker({"main.o", "io.lib", "-o", "out.com"}).status, 0);

  // With no object files named, "r" rewrites the modules the library already has, here in a new
  // order.
  r = zlar(box, {"--reorder", "r", "io.lib"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  // "putc" moves behind "puts", which needs it. "other" has no ties to either and is now first.
  EXPECT_EQ(zlar(box, {"t", "io.lib"}).output,
            "other     code 0001  data 0000  udata 0000  other\n"
            "puts      code 0004  data 0000  udata 0000  puts\n"
            "putc      code 0001  data 0000  udata 0000  putc\n");
  // The jump, 'M' and its call, then puts and its call, then putc.
  const Bytes image = linked(box, "io.lib");
  ASSERT_GE(image.size(), 10u);
  // Offsets into the image: the jump takes 0 to 2, 'M' is at 3 with its call at 4 to 6, 'S' at 7
  // with its call at 8 to 10, and 'C' at 11.
  EXPECT_EQ(image[3], 'M');
  EXPECT_EQ(image[7], 'S');
  EXPECT_EQ(image[11], 'C');
}

TEST(Zlar, ReportsACycleWithItsModules) {
  Sandbox box;
  box.write("c.o", objbuild::object_file(
                       {routine("first", 'F'), routine("ping", 'P', {"pong"}), routine("pong", 'Q', {"ping"})}));
  // Neither order of "ping" and "pong" can satisfy both, so two warnings are expected: one for the
  // cycle, and one for the need that still points backward in the order kept. "ping" needing the
  // later "pong" draws none. The library is written all the same, with status 0.
  const RunResult r = zlar(box, {"--reorder", "r", "c.lib", "c.o"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.errors,
      "zlar: warning: c.lib: modules \"ping\", \"pong\" need each other: no order puts each before those it needs\n"
      "zlar: warning: c.lib: module \"pong\" needs \"ping\", which only the earlier module \"ping\" defines: a "
      "link that does not already need it leaves \"ping\" out\n");
}

// A library laid out as another tool might: directory blocks behind the
// modules, entries of different modules interleaved, a module with padding.
TEST(Zlar, RewritesAForeignLibraryWithoutLoss) {
  Sandbox box;
  Library foreign;
  const size_t a = foreign.add_module(routine("alpha", 'A', {"beta"}).pad_to(128));
  const size_t b = foreign.add_module(routine("beta", 'B'));
  // The names "alias" and "late" exist as directory entries alone, since neither module defines
  // such a symbol. "late" also sits in a directory block of its own.
  foreign.entry_for(a, "alpha").entry_for(b, "beta").entry_for(a, "alias").break_directory().entry_for(b, "late");
  foreign.directories_after_modules();
  box.write("f.lib", foreign.build());
  box.write("main.o", main_program("alpha").build());
  // The link and the listing are recorded before the rewrite, because "r" replaces f.lib in place.
  // The new bytes may differ from the foreign layout, but what they link to and list may not.
  const Bytes before = linked(box, "f.lib");
  const std::string listing = zlar(box, {"t", "f.lib"}).output;

  ASSERT_EQ(zlar(box, {"r", "f.lib"}).status, 0);
  EXPECT_EQ(linked(box, "f.lib"), before);
  EXPECT_EQ(zlar(box, {"t", "f.lib"}).output, listing);
  // A second rewrite must change nothing, so the layout zlar writes is one it reproduces exactly.
  const Bytes once = box.read("f.lib");
  ASSERT_EQ(zlar(box, {"r", "f.lib"}).status, 0);
  EXPECT_EQ(box.read("f.lib"), once);
}

TEST(Zlar, HelpAndVersion) {
  Sandbox box;
  RunResult r = zlar(box, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.substr(0, r.output.find('\n')),
            "zlar - librarian: builds and maintains libraries of 8080/Z80 object modules");
  r = zlar(box, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, std::string("zlar (z80link) ") + Z80LINK_VERSION + "\n");
  // An unknown operation fails before x.lib or another file is created.
  r = zlar(box, {"q", "x.lib"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(box.files(), std::vector<std::string>{});
}

struct Damage {
  // Also the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  std::string name;
  Bytes file;
  std::string message;
};

// googletest finds this by argument lookup and prints the name instead of dumping the file's
// bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Stores the word low byte first: 900 is 0x384, written as 84 03. Both at and at + 1 must lie
// inside b, as nothing is checked here.
Bytes with_word(Bytes b, size_t at, uint16_t w) {
  b[at] = static_cast<uint8_t>(w & 0xFF);
  b[at + 1] = static_cast<uint8_t>(w >> 8);
  return b;
}

// The fault cases rely on this layout: the entry of "one" starts at offset 4 with an eight-byte
// name and then its block number, the module "one" is at block 8 (0x400) and "two" at block 9
// (0x480), in blocks of 128 bytes.
Bytes small_library() {
  Library l;
  l.add(routine("one", '1')).add(routine("two", '2'));
  return l.build();
}

Bytes cut_to(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

class DamagedLibrary : public testing::TestWithParam<Damage> {};

// Every operation refuses a damaged library with the place, and the file
// stays exactly as it was.
TEST_P(DamagedLibrary, IsRefusedAndLeftAlone) {
  for (const char* operation : {"t", "r", "d", "x"}) {
    // A fresh sandbox per operation keeps a file left by one from being blamed on the next.
    Sandbox box;
    box.write("bad.lib", GetParam().file);
    std::vector<std::string> args{operation, "bad.lib"};
    // "d" is given a module to delete, while the other three work on the whole library without
    // names.
    if (std::string(operation) == "d") args.push_back("one");
    const RunResult r = zlar(box, args);
    EXPECT_EQ(r.status, 1) << operation;
    EXPECT_EQ(r.errors, "zlar: bad.lib" + GetParam().message + "\n") << operation;
    EXPECT_EQ(box.read("bad.lib"), GetParam().file);
    EXPECT_EQ(box.files(), std::vector<std::string>{"bad.lib"});
  }
}

// Cutting at 9 * 128 + 10 leaves ten bytes of "two", too few for its header, while "one" stays
// whole. Operations that concern "one" must still refuse the file.
INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedLibrary,
    testing::Values(Damage{"ObjectFileInstead", routine("one", '1').build(), ": not a library"},
                    Damage{"EntryOutsideTheFile", with_word(small_library(), 4 + 8, 900),
                           ": at offset 0x4: entry \"one\" points to block 900, outside the file"},
                    Damage{"ModuleNotAModule", with_word(small_library(), 8 * 128, 0x1234),
                           ": at offset 0x400: module of entry \"one\": no object module here (magic 0x1234)"},
                    Damage{"TruncatedModule", cut_to(small_library(), 9 * 128 + 10),
                           ": at offset 0x480: module of entry \"two\": module header cut off by the end of the file"}),
    [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST(Zlar, RefusesADamagedObjectFileAndKeepsTheLibrary) {
  Sandbox box;
  box.write("one.o", routine("one", '1').build());
  ASSERT_EQ(zlar(box, {"r", "l.lib", "one.o"}).status, 0);
  const Bytes lib = box.read("l.lib");
  Bytes cut = routine("two", '2').build();
  // The last three bytes belong to the symbol records, so the header and code are still complete
  // and the fault shows up only when the records are read.
  cut.resize(cut.size() - 3);
  box.write("two.o", cut);
  const RunResult r = zlar(box, {"r", "l.lib", "two.o"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "zlar: two.o: at offset 0x1b: symbol records cut off by the end of the file\n");
  EXPECT_EQ(box.read("l.lib"), lib);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"l.lib", "one.o", "two.o"}));
}

}  // namespace
