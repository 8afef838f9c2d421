// Damaged and foreign input met in pass 1: each case runs the linker on it
// and checks the exact output, the exit status and that no output file was
// made. Nothing may crash or hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"

namespace {

using objbuild::Bytes;
using objbuild::Module;
using testsupport::Sandbox;
using namespace objbuild;  // symbol types and flags

using linkfix::kBanner;

// The smallest sound module used here: one global at offset 0 of two code bytes. The cases below
// spoil one thing in it at a time, so the expected message can only come from that damage.
Module small(const std::string& name, const std::string& symbol) {
  Module m(name);
  m.global(symbol, CODE, 0);
  m.bytes({0xC9, 0x00});
  return m;
}

// Drops the last `cut` bytes. `cut` must not exceed the size, since the unsigned subtraction would
// wrap. The short-header case passes the size less 23, which leaves 23 bytes, one fewer than a
// header takes.
Bytes truncated(Bytes b, size_t cut) {
  b.resize(b.size() - cut);
  return b;
}

struct Case {
  const char* what;
  // Keyed by name, so iteration gives the files in sorted order, while the order in which they are
  // linked comes from `args` alone.
  std::map<std::string, Bytes> files;
  std::vector<std::string> args;
  std::string output;  // after the banner
  int status;
};

std::vector<Case> fatal_cases() {
  Module backwards = small("name", "s");
  // The header alone takes 24 bytes, so 20 lies below symbol_offset wherever the records are put.
  backwards.override_value_offset(20);  // below symbol_offset
  Module values_backwards = small("name", "s");
  // With the records first, the single 14-byte symbol record runs from 24 to 38, which is where
  // value_offset comes from; an end of 30 falls inside that record.
  values_backwards.symbols_first().override_value_end(30);  // value_offset 38
  Module cut = small("cutoff", "s");
  // The second symbol record is the last thing in the file, so cutting 5 bytes leaves 9 of its 14
  // and the first record whole.
  cut.global("t", CODE, 1);
  Module beyond = small("far", "s");
  // The three offsets agree with each other: one 14-byte record at 0x1000 and an empty value table
  // at 0x100E. A check of their order alone passes, and only reading the record shows that the
  // file is too short.
  beyond.override_symbol_offset(0x1000).override_value_offset(0x1000 + 14).override_value_end(0x1000 + 14);
  Module second_bad = small("SECOND", "s2");
  second_bad.override_value_offset(10);
  Module root_bad("");
  root_bad.magic(ROOT_MAGIC).symbols_first();
  root_bad.symbol_record(CODE, 0x28, 0x100, 0, name8("r"));
  root_bad.override_value_end(0);
  Module eight = small("MODULE89", "s");
  // The name is exactly eight characters long, so the message must show all of them and nothing
  // from the header fields that follow.
  eight.override_value_offset(0);

  // Forty bytes are more than a whole header, so the file is refused for its magic and not for its
  // length. The text below, at 38 bytes, is long enough too.
  Bytes foreign_zero(40, 0);
  foreign_zero[0] = 0x05;
  foreign_zero[1] = 0x1A;
  const std::string text = "hello, world: this is no object file\r\n";
  const Bytes text_bytes(text.begin(), text.end());

  return {
      {"value_offset below symbol_offset",
       {{"x.o", object_file({backwards})}},
       {"-t", "x.o"},
       "file: x.o(name) Object file is bad!\n",
       10},
      {"value_end below value_offset",
       {{"x.o", object_file({values_backwards})}},
       {"-t", "x.o"},
       "file: x.o(name) Object file is bad!\n",
       10},
      {"symbol records cut off by the end of the file",
       {{"x.o", truncated(object_file({cut}), 5)}},
       {"-t", "x.o"},
       "file: x.o(cutoff) Object file is bad!\n",
       10},
      {"symbol records beyond the end of the file",
       {{"x.o", object_file({beyond})}},
       {"-t", "x.o"},
       "file: x.o(far) Object file is bad!\n",
       10},
      {"the second module of a file is bad",
       {{"x.o", object_file({small("FIRST", "s1"), second_bad})}},
       {"-t", "x.o"},
       "file: x.o(SECOND) Object file is bad!\n",
       10},
      {"a bad module in the second file",
       {{"a.o", object_file({small("A", "a")})}, {"b.o", object_file({backwards})}},
       {"-t", "a.o", "b.o"},
       "file: b.o(name) Object file is bad!\n",
       10},
      {"a root-symbol module with bad offsets: no module name to show",
       {{"r.rsm", object_file({root_bad})}},
       {"-t", "r.rsm"},
       "file: r.rsm Object file is bad!\n",
       10},
      {"a module name of eight characters",
       {{"x.o", object_file({eight})}},
       {"x.o"},
       "file: x.o(MODULE89) Object file is bad!\n",
       10},
      {"an empty file", {{"x.o", Bytes{}}}, {"-t", "x.o"}, "file: x.o Not an object file!\n", 10},
      {"a first header of 23 bytes",
       {{"x.o", truncated(object_file({small("A", "a")}), object_file({small("A", "a")}).size() - 23)}},
       {"-t", "x.o"},
       "file: x.o Not an object file!\n",
       10},
      {"a foreign magic number", {{"x.o", foreign_zero}}, {"-t", "x.o"}, "file: x.o Not an object file!\n", 10},
      // Its first bytes are no module name: the file is named alone.
      {"a text file", {{"t.txt", text_bytes}}, {"-t", "t.txt"}, "file: t.txt Not an object file!\n", 10},
      {"a foreign file after a good one",
       {{"a.o", object_file({small("A", "a")})}, {"b.o", foreign_zero}},
       {"a.o", "b.o"},
       "file: b.o Not an object file!\n",
       10},
      {"a missing file", {}, {"-t", "nope.o"}, "file: nope.o Can't open.\n", 10},
      {"a missing file after a good one: the module name is cleared",
       {{"a.o", object_file({small("ALPHA", "a")})}},
       {"a.o", "nope.o"},
       "file: nope.o Can't open.\n",
       10},
  };
}

TEST(Pass1Invalid, FatalInput) {
  for (const Case& c : fatal_cases()) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    std::vector<std::string> inputs;
    for (const auto& [name, bytes] : c.files) {
      box.write(name, bytes);
      // Collected in map order, so the list is sorted by name for the comparison with box.files();
      // the missing-file case leaves it empty.
      inputs.push_back(name);
    }
    const testsupport::RunResult r = box.run_linker(c.args);
    EXPECT_EQ(r.output, kBanner + c.output);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(box.files(), inputs);  // no image, no listing
  }
}

// On Linux a directory can be opened for reading and fails only when read, so this pins the
// message to the one for a file that can't be opened.
TEST(Pass1Invalid, DirectoryGivenAsInput) {
  Sandbox box;
  box.write("sub/keep.o", object_file({small("A", "a")}));
  const testsupport::RunResult r = box.run_linker({"sub"});
  EXPECT_EQ(r.output, kBanner + "file: sub Can't open.\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"sub/keep.o"}));
}

// The device supplies zeros without end, so a linker that loaded its input whole before checking
// the magic would never return.
TEST(Pass1Invalid, DeviceThatNeverEndsIsReadOnlyAsFarAsTheHeader) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
  Sandbox box;
  const testsupport::RunResult r = box.run_linker({"/dev/zero"});
  EXPECT_EQ(r.output, kBanner + "file: /dev/zero Not an object file!\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_TRUE(box.files().empty());
}

// B would add four code bytes and the symbol b. Code stays at 0002 and x.sym lacks b, which shows
// that B was not read. The total of 6 is the three-byte jump at 0100, A's two bytes at 0103 and
// one filler byte that brings the data to the even address 0106.
TEST(Pass1Invalid, ModuleLengthZeroEndsTheFileAfterThatModule) {
  Module a = small("A", "a");
  a.module_length(0);
  Module b("B");
  b.global("b", CODE, 0);
  b.bytes({1, 2, 3, 4});
  Sandbox box;
  box.write("x.o", object_file({a, b}));
  const testsupport::RunResult r = box.run_linker({"-t", "x.o"});
  EXPECT_EQ(r.output, kBanner + "Base: 0100   Code: 0002  Data: 0000  Udata: 0000  Total: 000006\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(testsupport::to_string(box.read("x.sym")),
            "0103 _Corg_\r\n0103 a\r\n0105 _Cend_\r\n0106 _Dorg_\r\n0106 _Dend_\r\n0106 _Uorg_\r\n0106 _Uend_\r\n");
  EXPECT_EQ(box.read("x.com"), (Bytes{0xC3, 0x03, 0x01, 0xC9, 0x00, 0x00}));
}

TEST(Pass1Invalid, DamagedHeaderFieldsNeverCrash) {
  // Every header field of the second module of a file set to values that
  // make no sense; whatever the linker decides, it must end with a status
  // and without a signal.
  const size_t fields[] = {10, 12, 14, 16, 18, 20, 22};
  // 13 is one less than a symbol record, 23 and 24 lie on either side of the header's end, and the
  // last two are the largest signed and unsigned words.
  const uint16_t values[] = {0, 1, 13, 23, 24, 0x7FFF, 0xFFFF};
  Module first = small("FIRST", "f");
  Module victim("VICTIM");
  victim.global("v", CODE, 1);
  victim.global("w", DATA, 0);
  victim.value_record(CODE, 1);
  victim.bytes({1, 2, 3}).to_data().bytes({4});
  const Bytes good = object_file({first, victim});
  // Offset of the victim's header, which holds as long as object_file lays the modules end to end.
  // The highest byte patched is at + 23, the header's last.
  const size_t at = first.build().size();
  for (size_t field : fields) {
    for (uint16_t value : values) {
      SCOPED_TRACE(testing::Message() << "field " << field << " = " << value);
      // Starts from the sound bytes each time, so just one field is wrong in a run.
      Bytes bytes = good;
      // Header words are stored low byte first: 0x7FFF becomes FF 7F.
      bytes[at + field] = static_cast<uint8_t>(value & 0xFF);
      bytes[at + field + 1] = static_cast<uint8_t>(value >> 8);
      Sandbox box;
      box.write("x.o", bytes);
      const testsupport::RunResult r = box.run_linker({"x.o"});
      EXPECT_NE(r.status, -1) << r.output;
      // rfind from position 0 can match only at the very start, so this asks for the banner as a
      // prefix and leaves the rest of the output open.
      EXPECT_EQ(r.output.rfind(kBanner, 0), 0u) << r.output;
    }
  }
}

}  // namespace
