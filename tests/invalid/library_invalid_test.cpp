// Damaged libraries: looping directory chains, directories and module
// headers cut off by the end of the file, entries that lead nowhere or to
// something that is not an object module. Each either links what is there
// or ends with the fatal "library format is invalid!"; none hangs or
// crashes.
//
// When the program first pulls in the sound module GOOD, the context of the
// message names the library and the module read last; before any module is
// loaded it names the library alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"

namespace {

using objbuild::Bytes;
using objbuild::Library;
using objbuild::Module;
using testsupport::Sandbox;
using namespace objbuild;  // symbol types and flags

using linkfix::kBanner;

// One byte of code, the tag, defining `name` there.
Module tagged(const std::string& module_name, char tag, const std::string& name) {
  Module m(module_name);
  m.global(name, CODE, 0);
  m.bytes({static_cast<uint8_t>(tag)});
  return m;
}

// Fills directory block entries with names nobody wants, all naming the
// module with index `module`.
void fill(Library& l, size_t module, int count, const char* prefix) {
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "%s%03d", prefix, i);
    l.entry_for(module, name);
  }
}

// GOOD at index 0, an unwanted filler module at index 1; the first entry
// is good's.
Library good_and_filler() {
  Library l;
  l.add_module(tagged("GOOD", 'G', "good"));
  l.add_module(tagged("FILL", 'F', "fill"));
  l.entry_for(0, "good");
  return l;
}

// Three full directory blocks; the last one's next_block leads back to the
// block `back_to` (1 = itself when there are two, the second otherwise).
Bytes looping_chain(size_t blocks, size_t back_to) {
  Library l = good_and_filler();
  fill(l, 1, 101, "a");
  for (size_t b = 1; b < blocks; ++b) fill(l, 1, 102, b == 1 ? "b" : "c");
  l.next_block_override(blocks - 1, l.directory_block(back_to));
  return l.build();
}

// The second directory block lies at the end of the file, which ends `keep`
// bytes into it: after its next_block word and the entry for c, and in
// the middle of the entry after that.
Bytes cut_directory(size_t keep) {
  Library l = good_and_filler();
  l.add_module(tagged("C", 'C', "c"));
  l.directories_after_modules();
  fill(l, 1, 101, "a");
  l.entry_for(2, "c").entry_for(2, "zz").entry_for(2, "zzz");
  Bytes bytes = l.build();
  bytes.resize(size_t{l.directory_block(1)} * 128 + keep);
  return bytes;
}

Bytes entry_past_the_end() {
  Library l = good_and_filler();
  l.entry("far", 500);
  return l.build();
}

// One full directory block whose next_block lies far behind the end of the
// file: the next block reads as zeros, so the directory ends.
Bytes next_block_past_the_end() {
  Library l = good_and_filler();
  fill(l, 1, 101, "a");
  l.next_block_override(0, 900);
  return l.build();
}

// The entry for "bad" names a module whose magic is `magic`.
Bytes foreign_module(uint16_t magic) {
  Library l = good_and_filler();
  Module bad("BAD");
  bad.global("bad", CODE, 0);
  bad.magic(magic);
  l.entry_for(l.add_bytes(bad.build()), "bad");
  return l.build();
}

// The last module's header is cut off 10 bytes into it.
Bytes header_cut_short() {
  Library l = good_and_filler();
  const size_t last = l.add_module(tagged("LAST", 'L', "bad"));
  l.entry_for(last, "bad");
  Bytes bytes = l.build();
  bytes.resize(size_t{l.module_block(last)} * 128 + 10);
  return bytes;
}

struct BadLibraryCase {
  const char* title;
  std::function<Bytes()> library;
  std::vector<std::string> needs;  // of main.o, which also calls itself M
  std::string output;              // after the banner
  int status;
  Bytes image;  // main.com when the link succeeds
};

void PrintTo(const BadLibraryCase& c, std::ostream* os) { *os << c.title; }

const std::string kInvalid = "file: lib.lib(GOOD) library format is invalid!\n";
const std::string kInvalidNoModule = "file: lib.lib library format is invalid!\n";

const BadLibraryCase kBadLibraryCases[] = {
    {"directory_chain_coming_back_to_itself", [] { return looping_chain(2, 1); }, {"good", "never"}, kInvalid, 10, {}},
    {"directory_chain_coming_back_to_an_earlier_block",
     [] { return looping_chain(3, 1); },
     {"good", "never"},
     kInvalid,
     10,
     {}},
    {"directory_chain_loop_before_any_module_is_loaded",
     [] { return looping_chain(2, 1); },
     {"never"},
     kInvalidNoModule,
     10,
     {}},
    {"next_directory_block_past_the_end_of_the_file",
     next_block_past_the_end,
     {"good"},
     "Base: 0100   Code: 0002  Data: 0000  Udata: 0000  Total: 000006\n",
     0,
     {0xC3, 0x03, 0x01, 'M', 'G', 0x00}},
    // The directory ends where the file does: c is found, nothing after it.
    {"directory_block_cut_after_an_entry",
     [] { return cut_directory(4 + 10); },
     {"good", "c"},
     "Base: 0100   Code: 0003  Data: 0000  Udata: 0000  Total: 000006\n",
     0,
     {0xC3, 0x03, 0x01, 'M', 'G', 'C'}},
    {"directory_block_cut_inside_an_entry",
     [] { return cut_directory(4 + 10 + 5); },
     {"good", "c"},
     "Base: 0100   Code: 0003  Data: 0000  Udata: 0000  Total: 000006\n",
     0,
     {0xC3, 0x03, 0x01, 'M', 'G', 'C'}},
    {"directory_block_cut_before_its_entries",
     [] { return cut_directory(3); },
     {"good"},
     "Base: 0100   Code: 0002  Data: 0000  Udata: 0000  Total: 000006\n",
     0,
     {0xC3, 0x03, 0x01, 'M', 'G', 0x00}},
    {"entry_block_past_the_end_of_the_file", entry_past_the_end, {"good", "far"}, kInvalid, 10, {}},
    {"entry_block_past_the_end_before_any_module_is_loaded", entry_past_the_end, {"far"}, kInvalidNoModule, 10, {}},
    {"module_header_cut_off_by_the_end_of_the_file", header_cut_short, {"good", "bad"}, kInvalid, 10, {}},
    {"module_with_a_foreign_magic",
     [] { return foreign_module(0x1234); },
     {"good", "bad"},
     "file: lib.lib(BAD) library format is invalid!\n",
     10,
     {}},
    {"module_with_the_library_magic",
     [] { return foreign_module(LIBRARY_MAGIC); },
     {"good", "bad"},
     "file: lib.lib(BAD) library format is invalid!\n",
     10,
     {}},
};

class BadLibrary : public ::testing::TestWithParam<BadLibraryCase> {};

TEST_P(BadLibrary, LinksWhatIsThereOrEndsWithLibraryFormatIsInvalid) {
  const BadLibraryCase& c = GetParam();
  Sandbox sb;
  Module main_module("MAIN");
  for (const std::string& n : c.needs) main_module.external(n);
  main_module.bytes({'M'});
  sb.write("main.o", main_module.build());
  const Bytes lib = c.library();
  sb.write("lib.lib", lib);

  const testsupport::RunResult r = sb.run_linker({"main.o", "lib.lib"});
  EXPECT_EQ(r.output, kBanner + c.output);
  EXPECT_EQ(r.status, c.status);
  std::vector<std::string> files{"lib.lib", "main.o"};
  if (!c.image.empty()) files.push_back("main.com");
  std::sort(files.begin(), files.end());
  ASSERT_EQ(sb.files(), files);
  EXPECT_EQ(sb.read("lib.lib"), lib);
  if (!c.image.empty()) {
    EXPECT_EQ(sb.read("main.com"), c.image);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadLibrary, ::testing::ValuesIn(kBadLibraryCases),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
