// The linker never creates an output over a file it has read: the image, the
// .sym listing and the .rsm module are each checked, just before they are
// created, against every object file, library, root-symbol module and option
// file of the link, as files on disk rather than as spellings. A clash ends
// the link with that output's own fatal message and leaves the input as it
// was; an output that merely exists is overwritten as usual.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"

namespace {

namespace fs = std::filesystem;
namespace op = objbuild::op;
using objbuild::Library;
using objbuild::Module;
using testsupport::Bytes;
using testsupport::Sandbox;
using namespace objbuild;  // symbol types

using linkfix::kBanner;

// prog.o: one module, three bytes of code (LD A,1; RET) with its entry at the
// start. Linked as prog.com: code 0x103..0x106, image 6 bytes.
Bytes prog_object() {
  // Both parts of the name of an output decide the layout: as prog.com the linker puts a
  // three-byte jump (C3 03 01) ahead of this code, while under a name ending in .o the same module
  // is a bare image with the code at 0 and no jump. The two summary constants below follow from
  // that.
  Module m("PROG");
  m.global("start", CODE, 0);
  m.bytes({0x3E, 0x01, 0xC9});
  m.entry(op::code(0));
  return objbuild::object_file({m});
}
// The total of 6 is the jump of 3 bytes plus 3 bytes of code. The code ends at 0x106, which is
// already even, so no padding byte is added.
const std::string kProgSummary = "Base: 0100   Code: 0003  Data: 0000  Udata: 0000  Total: 000006\n";
// As a bare image (an output name such as prog.o): code at 0, data behind it
// at the next even address, image 4 bytes.
const std::string kBareSummary = "Base: 0000   Code: 0003  Data: 0000  Udata: 0000  Total: 000004\n";

// main.o calls putc, which c.lib defines: four bytes of code from main.o and
// one from the library module.
Bytes caller_object() {
  // The four bytes are one for the call item, two for the address of putc and one for RET. The
  // external has to be declared first, because the symbol operand is built from the value it
  // returns.
  Module m("MAIN");
  m.global("main", CODE, 0);
  const uint16_t putc = m.external("putc");
  m.call().word(op::symbol(putc));
  m.bytes({0xC9});
  return objbuild::object_file({m});
}
// The same module is linked directly as putc.o and from inside c.lib. It adds one byte of code
// either way, so one summary constant serves all of those cases: 4 + 1 = 5 bytes, rounded up to an
// even 6.
Module putc_module() {
  Module m("PUTC");
  m.global("putc", CODE, 0);
  m.bytes({0xC9});
  return m;
}
// The library has a single member, and main.o's reference to putc is what brings it into the link.
Bytes putc_library() { return Library().add(putc_module()).build(); }
// Linked as a bare image (output c.lib, putc.o): code 0..5, image 6 bytes.
const std::string kCallerBareSummary = "Base: 0000   Code: 0005  Data: 0000  Udata: 0000  Total: 000006\n";

// ovl.o: an overlay module defining .ovbgn, two bytes of code.
Bytes overlay_object() {
  // The .ovbgn definition marks the start of the overlay's code. Linked above prog.rsm, the two
  // bytes lie at 0x106, just behind the root program, which runs from 0x100 for 6 bytes.
  Module m("OVL");
  m.global(".ovbgn", CODE, 0);
  m.bytes({0x00, 0xC9});
  return objbuild::object_file({m});
}

// prog.rsm as a root link writes it: `linker -r prog.o`.
void link_root(const Sandbox& sb) {
  // This helper runs a complete link of its own inside the sandbox of the caller, so the root
  // module used as an input later is one the linker really produced and not a hand-built
  // imitation.
  sb.write("prog.o", prog_object());
  auto r = sb.run_linker({"-r", "prog.o"});
  // A failed ASSERT returns from this helper only, not from the test that called it. The test
  // therefore has to look at HasFatalFailure() after its setup.
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(sb.exists("prog.rsm"));
  // The root's image plays no part in the overlay link. Once it is gone, the sandbox holds just
  // prog.o and prog.rsm from this step.
  fs::remove(sb.path("prog.com"));
}

// Keyed by name with the full contents as value, so comparing two snapshots with == reveals a
// changed byte, a new file and a missing file alike.
std::map<std::string, Bytes> snapshot(const Sandbox& sb) {
  std::map<std::string, Bytes> files;
  for (const std::string& name : sb.files()) files[name] = sb.read(name);
  return files;
}

// One link that must fail. The setup is a function because some cases need links between files or
// a previous linker run, not just a list of contents. The args and env go to the linker unchanged.
struct ClashCase {
  const char* name;
  std::function<void(const Sandbox&)> setup;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string output;  // everything after the banner
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when it shows the
// parameter. Without it the struct, which holds a std::function, would be printed as raw bytes.
void PrintTo(const ClashCase& c, std::ostream* os) { *os << c.name; }

class OutputOverInput : public testing::TestWithParam<ClashCase> {};

// Every file of the sandbox, the input named by the clashing output among
// them, is byte for byte what it was before the link, and no file was added
// or removed.
TEST_P(OutputOverInput, EndsFatallyAndLeavesEveryFileAsItWas) {
  // The order matters: setup, snapshot, link, second snapshot. The expected output begins with the
  // size summary, which shows that the clash is reported only after the layout has been worked
  // out, and status 10 is the linker's fatal exit.
  const ClashCase& c = GetParam();
  Sandbox sb;
  c.setup(sb);
  // Stops here when an assertion inside the setup has failed, as in link_root; otherwise the link
  // would run on incomplete inputs and report misleading differences.
  if (HasFatalFailure()) return;
  // Taken after the setup, so files that the setup itself produced, such as prog.rsm, count as
  // part of the state to be preserved.
  const std::map<std::string, Bytes> before = snapshot(sb);

  auto r = sb.run_linker(c.args, c.env);

  EXPECT_EQ(r.output, kBanner + c.output);
  EXPECT_EQ(r.status, 10);
  // Also proves that a link stopped by a listing or root-module clash has left no image behind,
  // since a new prog.com or prog.ovr would show up as an extra entry.
  EXPECT_EQ(snapshot(sb), before);
}

// Keeps a CLIB80 value in the environment of the test run from redirecting the library search.
// With it unset, -lc opens c.lib in the sandbox directory, which is the file the output name has
// to clash with.
const std::map<std::string, std::string> kNoLibPrefix = {{"CLIB80", testsupport::kUnset}};

// The cases vary how the output and the input come to be the same file: equal names, other
// spellings of the path, links, and inputs that are not named directly on the command line. The
// summary in each expected text follows the output's extension, so -o prog.o gives the bare layout
// and prog.com the one with a jump. Case names become part of the test names and must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Guard, OutputOverInput,
                         testing::Values(ClashCase{"ImageNamedAsTheObjectFile",
                                                   [](const Sandbox& sb) { sb.write("prog.o", prog_object()); },
                                                   {"-o", "prog.o", "prog.o"},
                                                   {},
                                                   kBareSummary + "Cannot create output file: prog.o\n"},
                                         ClashCase{"ImageSpeltWithDotSlash",
                                                   [](const Sandbox& sb) { sb.write("prog.o", prog_object()); },
                                                   {"-o", "./prog.o", "prog.o"},
                                                   {},
                                                   kBareSummary + "Cannot create output file: ./prog.o\n"},
                                         ClashCase{"ImageThroughAnotherDirectory",
                                                   [](const Sandbox& sb) {
                                                     sb.write("prog.o", prog_object());
                                                     // The file's contents are irrelevant; it is there so
                                                     // that the directory sub exists. Without that
                                                     // directory, sub/../prog.o could not be resolved on
                                                     // a POSIX system.
                                                     sb.write("sub/notes.txt", std::string("x"));
                                                   },
                                                   {"-o", "sub/../prog.o", "prog.o"},
                                                   {},
                                                   kBareSummary + "Cannot create output file: sub/../prog.o\n"},
                                         ClashCase{"ImageThroughADirectorySymlink",
                                                   [](const Sandbox& sb) {
                                                     sb.write("prog.o", prog_object());
                                                     // A relative link target is resolved from the
                                                     // directory that holds the link, so here leads back
                                                     // to the sandbox and here/prog.o is prog.o itself.
                                                     // Tidying the path as text could not reveal this.
                                                     fs::create_directory_symlink(".", sb.path("here"));
                                                   },
                                                   {"-o", "here/prog.o", "prog.o"},
                                                   {},
                                                   kBareSummary + "Cannot create output file: here/prog.o\n"},
                                         ClashCase{"ImageOverTheSecondObjectFile",
                                                   [](const Sandbox& sb) {
                                                     sb.write("main.o", caller_object());
                                                     // The clash is with the last input rather than the
                                                     // first, so a check that compared the output with
                                                     // the first object file alone would fail this case.
                                                     sb.write("putc.o", objbuild::object_file({putc_module()}));
                                                   },
                                                   {"-o", "putc.o", "main.o", "putc.o"},
                                                   {},
                                                   kCallerBareSummary + "Cannot create output file: putc.o\n"},
                                         ClashCase{"ImageNamedAsTheLibrary",
                                                   [](const Sandbox& sb) {
                                                     sb.write("main.o", caller_object());
                                                     // The command line says only -lc; the name c.lib
                                                     // arises inside the linker. The comparison must use
                                                     // the file that was actually opened, not the
                                                     // argument.
                                                     sb.write("c.lib", putc_library());
                                                   },
                                                   {"-o", "c.lib", "main.o", "-lc"},
                                                   kNoLibPrefix,
                                                   kCallerBareSummary + "Cannot create output file: c.lib\n"},
                                         ClashCase{"ImageNamedAsALibraryFromTheLibraryPrefix",
                                                   [](const Sandbox& sb) {
                                                     sb.write("main.o", caller_object());
                                                     // The prefix libs/ and the library name join to
                                                     // libs/c.lib, while the output is given as
                                                     // ./libs/c.lib. The case thus combines a derived
                                                     // input name with a different spelling.
                                                     sb.write("libs/c.lib", putc_library());
                                                   },
                                                   {"-o", "./libs/c.lib", "main.o", "-lc"},
                                                   {{"CLIB80", "libs/"}},
                                                   kCallerBareSummary + "Cannot create output file: ./libs/c.lib\n"},
                                         ClashCase{"ImageNamedAsTheOptionFile",
                                                   [](const Sandbox& sb) {
                                                     sb.write("prog.o", prog_object());
                                                     // The option file carries the name of the image that
                                                     // its own first line asks for. It contributes no
                                                     // code, yet it has been read by the link and so must
                                                     // be protected like an object file.
                                                     sb.write("prog.com", std::string("-o prog.com\r\nprog.o\r\n"));
                                                   },
                                                   {"-f", "prog.com"},
                                                   {},
                                                   kProgSummary + "Cannot create output file: prog.com\n"},
                                         ClashCase{"ImageIsAHardLinkToTheObjectFile",
                                                   [](const Sandbox& sb) {
                                                     sb.write("prog.o", prog_object());
                                                     // A hard link is a second directory entry for the
                                                     // same file, with no path leading from one name to
                                                     // the other. Only the identity of the file on disk
                                                     // shows the clash. No -o is given, so the image name
                                                     // prog.com is derived from prog.o.
                                                     fs::create_hard_link(sb.path("prog.o"), sb.path("prog.com"));
                                                   },
                                                   {"prog.o"},
                                                   {},
                                                   kProgSummary + "Cannot create output file: prog.com\n"},
                                         ClashCase{"ImageIsASymlinkToTheObjectFile",
                                                   [](const Sandbox& sb) {
                                                     sb.write("prog.o", prog_object());
                                                     // Opening prog.com for writing would follow the link
                                                     // and truncate prog.o, although the two names
                                                     // differ.
                                                     fs::create_symlink("prog.o", sb.path("prog.com"));
                                                   },
                                                   {"prog.o"},
                                                   {},
                                                   kProgSummary + "Cannot create output file: prog.com\n"},
                                         ClashCase{"ObjectFileIsASymlinkToTheImage",
                                                   [](const Sandbox& sb) {
                                                     sb.write("real.o", prog_object());
                                                     // The reverse of the case before: here the input is
                                                     // the link and the output names its target, so links
                                                     // have to be followed on the input's side too.
                                                     fs::create_symlink("real.o", sb.path("prog.o"));
                                                   },
                                                   {"-o", "real.o", "prog.o"},
                                                   {},
                                                   kBareSummary + "Cannot create output file: real.o\n"},
                                         ClashCase{"ListingNamedAsAnObjectFile",
                                                   [](const Sandbox& sb) {
                                                     sb.write("prog.o", prog_object());
                                                     // A genuine second object file under a listing's
                                                     // name, so the link succeeds up to the point where
                                                     // -t wants to create prog.sym. It adds one byte: 3 +
                                                     // 1 = 4 bytes of code, and with the jump 7, rounded
                                                     // up to the total of 8.
                                                     Module m("EXTRA");
                                                     m.global("extra", CODE, 0);
                                                     m.bytes({0xC9});
                                                     sb.write("prog.sym", objbuild::object_file({m}));
                                                   },
                                                   {"-t", "prog.o", "prog.sym"},
                                                   {},
                                                   "Base: 0100   Code: 0004  Data: 0000  Udata: 0000  Total: 000008\n"
                                                   "Cannot create symbol table output prog.sym\n"},
                                         ClashCase{"ListingNamedAsTheOptionFile",
                                                   [](const Sandbox& sb) {
                                                     sb.write("prog.o", prog_object());
                                                     // The -t inside the file requests a listing named
                                                     // after the image prog.com, which is prog.sym, the
                                                     // very file the options are being read from.
                                                     sb.write("prog.sym", std::string("-t prog.o\r\n"));
                                                   },
                                                   {"-f", "prog.sym"},
                                                   {},
                                                   kProgSummary + "Cannot create symbol table output prog.sym\n"},
                                         ClashCase{"RootModuleNamedAsTheRootModuleInput",
                                                   [](const Sandbox& sb) {
                                                     // Leaves prog.rsm as an input for the overlay link.
                                                     // With -r and -o prog.ovr that link wants to write a
                                                     // root module of its own, and its name, taken from
                                                     // the output, is again prog.rsm.
                                                     link_root(sb);
                                                     sb.write("ovl.o", overlay_object());
                                                   },
                                                   {"-r", "-o", "prog.ovr", "ovl.o", "prog.rsm"},
                                                   {},
                                                   "Base: 0106   Code: 0002  Data: 0000  Udata: 0000  Total: 000002\n"
                                                   "Cannot create overlay symbol table output prog.rsm\n"}),
                         [](const testing::TestParamInfo<ClashCase>& info) { return std::string(info.param.name); });

// The listing is written before the image is created: when only the image
// clashes, the listing is complete and the input untouched.
TEST(OutputGuard, ListingIsWrittenBeforeTheImageClashIsFound) {
  Sandbox sb;
  // Kept in memory so that the file can be compared afterwards with what was written,
  // independently of the linker.
  const Bytes prog = prog_object();
  sb.write("prog.o", prog);

  auto r = sb.run_linker({"-t", "-o", "prog.o", "prog.o"});

  EXPECT_EQ(r.output, kBanner + kBareSummary + "Cannot create output file: prog.o\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.read("prog.o"), prog);
  // The listing is the one file added. It takes its name from the output prog.o with the extension
  // replaced, and no image appears under another name.
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"prog.o", "prog.sym"}));
  // Bare layout: the code runs from 0 to 3, and the data origin is rounded up to the even address
  // 4. Data and udata are empty, so their start and end labels all stand at 4.
  EXPECT_EQ(testsupport::to_string(sb.read("prog.sym")),
            "0000 _Corg_\r\n0000 start\r\n0003 _Cend_\r\n0004 _Dorg_\r\n0004 _Dend_\r\n0004 _Uorg_\r\n"
            "0004 _Uend_\r\n");
}

// One link that must succeed although its output already exists. There is no env field, since
// these cases use no library.
struct OverwriteCase {
  const char* name;
  std::function<void(const Sandbox&)> setup;
  std::vector<std::string> args;
  std::string output;  // everything after the banner
  std::string output_file;
  Bytes contents;  // of output_file after the link
};

void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class OutputOverOtherFile : public testing::TestWithParam<OverwriteCase> {};

// An existing file that is not an input is replaced by the new output, even
// when its contents equal an input's or its name equals an input's in another
// directory.
TEST_P(OutputOverOtherFile, IsOverwrittenAsUsual) {
  const OverwriteCase& c = GetParam();
  Sandbox sb;
  const Bytes prog = prog_object();
  // Written before the setup runs, because two of the setups copy prog.o to make their existing
  // file.
  sb.write("prog.o", prog);
  c.setup(sb);

  auto r = sb.run_linker(c.args);

  EXPECT_EQ(r.output, kBanner + c.output);
  EXPECT_EQ(r.status, 0);
  // Compares the whole file, so remains of the old contents would fail: the stale image of 2000
  // bytes has to shrink to exactly 6.
  EXPECT_EQ(sb.read(c.output_file), c.contents);
  EXPECT_EQ(sb.read("prog.o"), prog);
}

// prog.o as a bare image.
const Bytes kBareImage = {0x3E, 0x01, 0xC9, 0x00};

// The expected contents follow from the layouts above. For prog.com they are the jump to 0x103 and
// the three code bytes. In the listing the code ends at 0x106, an even address, so the data labels
// stand there too, without the gap seen in the bare layout.
INSTANTIATE_TEST_SUITE_P(
    Guard, OutputOverOtherFile,
    testing::Values(OverwriteCase{"LongerStaleImage",
                                  [](const Sandbox& sb) { sb.write("prog.com", Bytes(2000, 0xEE)); },
                                  {"prog.o"},
                                  kProgSummary,
                                  "prog.com",
                                  {0xC3, 0x03, 0x01, 0x3E, 0x01, 0xC9}},
                    OverwriteCase{"CopyOfTheObjectFile",
                                  [](const Sandbox& sb) { fs::copy_file(sb.path("prog.o"), sb.path("out.o")); },
                                  {"-o", "out.o", "prog.o"},
                                  kBareSummary,
                                  "out.o",
                                  kBareImage},
                    OverwriteCase{"SameNameInAnotherDirectory",
                                  [](const Sandbox& sb) { sb.write("sub/prog.o", sb.read("prog.o")); },
                                  {"-o", "sub/prog.o", "prog.o"},
                                  kBareSummary,
                                  "sub/prog.o",
                                  kBareImage},
                    OverwriteCase{"StaleListing",
                                  [](const Sandbox& sb) { sb.write("prog.sym", std::string("old listing\r\n")); },
                                  {"-t", "prog.o"},
                                  kProgSummary,
                                  "prog.sym",
                                  testsupport::to_bytes("0103 _Corg_\r\n0103 start\r\n0106 _Cend_\r\n0106 _Dorg_\r\n"
                                                        "0106 _Dend_\r\n0106 _Uorg_\r\n0106 _Uend_\r\n")}),
    [](const testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.name); });

}  // namespace
