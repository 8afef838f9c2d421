// Library search, end to end: which modules a search loads, in which order
// they reach the image, and what is left undefined.
//
// Every module of these fixtures contributes one byte of code, its tag, so
// the image of a com link reads as the list of modules pass 2 loaded: the
// start-up jump, the main program's 'M', then the tags in load order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "linker/driver.h"
#include "linker/link_context.h"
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
constexpr auto* summary = &linkfix::summary_line;

bool is_library(const std::string& path) { return path.size() > 4 && path.substr(path.size() - 4) == ".lib"; }

// A module of one code byte, its tag, defining each of `defines` at that
// byte and referring to each of `needs`.
struct ModSpec {
  std::string name;
  char tag;
  std::vector<std::string> defines;
  std::vector<std::string> needs;
};

Module tagged(const ModSpec& s) {
  Module m(s.name);
  for (const std::string& d : s.defines) m.global(d, CODE, 0);
  for (const std::string& n : s.needs) m.external(n);
  m.bytes({static_cast<uint8_t>(s.tag)});
  return m;
}

// The com image of a link at 0x100 whose code is `code` and whose data
// segment holds `data` zero bytes: jump to 0x103, the code, even padding,
// the data.
Bytes com_image(const std::string& code, uint16_t data = 0) {
  Bytes image{0xC3, 0x03, 0x01};
  for (char c : code) image.push_back(static_cast<uint8_t>(c));
  if (image.size() % 2) image.push_back(0);
  image.resize(image.size() + data, 0);
  return image;
}

struct SearchCase {
  const char* title;
  std::vector<std::string> main_needs;
  std::vector<ModSpec> modules;  // in file order
  // Directory entries; when empty, each module in file order with an entry
  // for every name it defines.
  std::function<void(Library&)> entries;
  std::vector<std::string> args;   // after -v
  std::vector<std::string> files;  // the inputs as the linker names them, in command-line order
  std::string loaded;              // tags of the library modules in the image, in order
  std::vector<std::string> undefined;
  // Extra records of the main program: common blocks and weak symbols.
  std::vector<std::pair<std::string, uint16_t>> commons = {};
  std::vector<std::pair<std::string, uint16_t>> weaks = {};
  uint16_t data = 0;  // bytes of data the common blocks take
  std::map<std::string, std::string> env = {};
  std::string lib_path = "lib.lib";
  std::string output = "main.com";  // named after the first input
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.title; }

const ModSpec kA{"A", 'A', {"a"}, {}};
const ModSpec kB{"B", 'B', {"b"}, {}};
const ModSpec kC{"C", 'C', {"c"}, {}};
const ModSpec kANeedsB{"A", 'A', {"a"}, {"b"}};
const ModSpec kFiller{"F", 'F', {"f"}, {}};

// 101 entries for names nobody wants, all naming the filler module (index
// `filler`), so that one more entry fills the first directory block.
void fill_directory(Library& l, size_t filler) {
  char name[16];
  for (int i = 1; i <= 101; ++i) {
    std::snprintf(name, sizeof name, "f%03d", i);
    l.entry_for(filler, name);
  }
}

const std::vector<std::string> kMainLib = {"main.o", "lib.lib"};

const SearchCase kSearchCases[] = {
    {"loads_the_module_defining_a_wanted_name", {"a"}, {kA, kB}, nullptr, kMainLib, kMainLib, "A", {}},
    {"library_named_first_loads_nothing",
     {"a"},
     {kA},
     nullptr,
     {"lib.lib", "main.o"},
     {"lib.lib", "main.o"},
     "",
     {"a"}},
    {"library_named_first_and_unneeded_is_still_reopened",
     {},
     {kA},
     nullptr,
     {"lib.lib", "main.o"},
     {"lib.lib", "main.o"},
     "",
     {},
     {},
     {},
     0,
     {},
     "lib.lib",
     "lib.com"},
    {"library_named_before_and_after_loads_on_the_second_search",
     {"a"},
     {kA},
     nullptr,
     {"lib.lib", "main.o", "lib.lib"},
     {"lib.lib", "main.o", "lib.lib"},
     "A",
     {},
     {},
     {},
     0,
     {},
     "lib.lib",
     "lib.com"},
    {"two_entries_for_one_module_load_it_once",
     {"x", "y"},
     {{"XY", 'X', {"x", "y"}, {}}},
     nullptr,
     kMainLib,
     kMainLib,
     "X",
     {}},
    // The entry for y names the block just loaded; the module does not
    // define y, and it is not loaded a second time for it.
    {"entry_naming_the_block_just_loaded_is_passed_over",
     {"x", "y"},
     {{"X", 'X', {"x"}, {}}},
     [](Library& l) { l.entry_for(0, "x").entry_for(0, "y"); },
     kMainLib,
     kMainLib,
     "X",
     {"y"}},
    {"module_needed_by_an_earlier_entry_is_loaded_in_the_same_search",
     {"a"},
     {kANeedsB, kB},
     nullptr,
     kMainLib,
     kMainLib,
     "AB",
     {}},
    {"module_listed_before_its_user_is_not_loaded",
     {"a"},
     {kANeedsB, kB},
     [](Library& l) { l.entry_for(1, "b").entry_for(0, "a"); },
     kMainLib,
     kMainLib,
     "A",
     {"b"}},
    {"module_listed_before_its_user_is_loaded_when_the_library_is_named_again",
     {"a"},
     {kANeedsB, kB},
     [](Library& l) { l.entry_for(1, "b").entry_for(0, "a"); },
     {"main.o", "lib.lib", "lib.lib"},
     {"main.o", "lib.lib", "lib.lib"},
     "AB",
     {}},
    // B lies first in the file, but A's entry comes first: the image has A
    // before B, in the order of loading.
    {"modules_reach_the_image_in_the_order_of_loading",
     {"a"},
     {kB, kANeedsB},
     [](Library& l) { l.entry_for(1, "a").entry_for(0, "b"); },
     kMainLib,
     kMainLib,
     "AB",
     {}},
    {"entry_with_block_0_ends_the_search",
     {"a", "b", "c"},
     {kA, kB, kC},
     [](Library& l) { l.entry_for(0, "a").entry("b", 0).entry_for(1, "b").break_directory().entry_for(2, "c"); },
     kMainLib,
     kMainLib,
     "A",
     {"b", "c"}},
    {"end_of_first_directory_block_ends_the_search_despite_next_block",
     {"a", "b"},
     {kA, kB},
     [](Library& l) { l.entry_for(0, "a").break_directory().entry_for(1, "b"); },
     kMainLib,
     kMainLib,
     "A",
     {"b"}},
    {"full_directory_block_continues_in_the_next",
     {"a"},
     {kANeedsB, kB, kFiller},
     [](Library& l) {
       l.entry_for(0, "a");
       fill_directory(l, 2);
       l.entry_for(1, "b");  // the 103rd entry: first of the second block
     },
     kMainLib,
     kMainLib,
     "AB",
     {}},
    {"next_directory_block_found_by_its_number_behind_the_modules",
     {"a"},
     {kANeedsB, kB, kFiller},
     [](Library& l) {
       l.directories_after_modules();
       l.entry_for(0, "a");
       fill_directory(l, 2);
       l.entry_for(1, "b");
     },
     kMainLib,
     kMainLib,
     "AB",
     {}},
    {"common_of_unknown_size_loads_its_definition", {}, {kC}, nullptr, kMainLib, kMainLib, "C", {}, {{"c", 0}}},
    {"common_with_a_size_loads_nothing", {}, {kC}, nullptr, kMainLib, kMainLib, "", {}, {{"c", 4}}, {}, 4},
    {"weak_symbol_loads_nothing",
     {},
     {{"W", 'W', {"w"}, {}}},
     nullptr,
     kMainLib,
     kMainLib,
     "",
     {},
     {},
     {{"w", 0x1234}}},
    {"defined_name_loads_nothing", {}, {{"M2", 'Q', {"m"}, {}}}, nullptr, kMainLib, kMainLib, "", {}},
    {"library_option_takes_the_prefix_from_CLIB80",
     {"a"},
     {kA},
     nullptr,
     {"main.o", "-lc"},
     {"main.o", "libs/c.lib"},
     "A",
     {},
     {},
     {},
     0,
     {{"CLIB80", "libs/"}},
     "libs/c.lib"},
    {"library_option_without_CLIB80_names_a_file_here",
     {"a"},
     {kA},
     nullptr,
     {"main.o", "-lc"},
     {"main.o", "c.lib"},
     "A",
     {},
     {},
     {},
     0,
     {{"CLIB80", testsupport::kUnset}},
     "c.lib"},
};

class LibrarySearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(LibrarySearch, LoadsExactlyTheWantedModulesInOrder) {
  const SearchCase& c = GetParam();
  Sandbox sb;

  Module main_module = tagged({"MAIN", 'M', {"m"}, c.main_needs});
  for (const auto& [name, size] : c.commons) main_module.global(name, COMMON, size);
  for (const auto& [name, value] : c.weaks) main_module.global(name, WEAK, value);
  sb.write("main.o", main_module.build());

  Library lib;
  if (c.entries) {
    for (const ModSpec& s : c.modules) lib.add_module(tagged(s));
    c.entries(lib);
  } else {
    for (const ModSpec& s : c.modules) lib.add(tagged(s));
  }
  const Bytes lib_bytes = lib.build();
  sb.write(c.lib_path, lib_bytes);

  std::vector<std::string> args{"-v"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const testsupport::RunResult r = sb.run_linker(args, c.env);

  const std::string code = "M" + c.loaded;
  const Bytes image = com_image(code, c.data);
  std::string expected = kBanner;
  for (const std::string& f : c.files) expected += (is_library(f) ? "pass1 library: " : "pass1 module: ") + f + "\n";
  expected += "pass2 (30)\nFormat 'com' (0),  Cpuid: 1\n";
  for (const std::string& u : c.undefined) expected += "Undefined symbol: " + u + "\n";
  expected += summary(0x100, static_cast<uint16_t>(code.size()), c.data, 0, static_cast<uint32_t>(image.size()));
  std::vector<std::string> files{c.lib_path, "main.o"};
  if (c.undefined.empty()) {
    expected += "Cbase: ffffff00,  Dbase: ffffff00\n";
    for (const std::string& f : c.files) expected += "pass2 reading: " + f + "\n";
    expected += "pass2 cleanup\n";
    files.push_back(c.output);
  }
  std::sort(files.begin(), files.end());

  EXPECT_EQ(r.output, expected);
  EXPECT_EQ(r.status, static_cast<int>(c.undefined.size()));
  EXPECT_EQ(sb.files(), files);
  EXPECT_EQ(sb.read(c.lib_path), lib_bytes);
  if (c.undefined.empty()) {
    EXPECT_EQ(sb.read(c.output), image);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LibrarySearch, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.title); });

// A library far larger than the first block an input stream holds (64 KB),
// read by position beyond it: with its directory in front of the modules, and
// behind them, so that the walk goes back and forth across the file, every
// module is taken in directory order, and pass 2 reads each again.
TEST(LibrarySearchImage, ALargeLibraryIsReadByPositionWhereverItsDirectoryLies) {
  constexpr int kModules = 1500;  // 1,500 blocks of 128 bytes, and 15 directory blocks
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "directory behind the modules" : "directory in front");
    Sandbox sb;
    sb.write("main.o", tagged({"MAIN", 'M', {"m"}, {"n0"}}).build());
    Library lib;
    lib.directories_after_modules(behind);
    std::string tags;
    for (int i = 0; i < kModules; ++i) {
      const char tag = static_cast<char>('A' + i % 26);
      std::vector<std::string> needs;
      if (i + 1 < kModules) needs.push_back("n" + std::to_string(i + 1));
      lib.add(tagged({"T" + std::to_string(i), tag, {"n" + std::to_string(i)}, needs}));
      tags += tag;
    }
    const Bytes lib_bytes = lib.build();
    ASSERT_GT(lib_bytes.size(), size_t{3} * 65536);
    sb.write("big.lib", lib_bytes);
    const testsupport::RunResult r = sb.run_linker({"-o", "main.com", "main.o", "big.lib"});
    const Bytes image = com_image("M" + tags);
    EXPECT_EQ(r.output,
              kBanner + summary(0x100, static_cast<uint16_t>(kModules + 1), 0, 0, static_cast<uint32_t>(image.size())));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sb.read("main.com"), image);
  }
}

// A library module loaded for a name also resolves the references of the
// modules loaded before it, and pass 2 relocates them: A's code holds the
// address of b, which lies in B, loaded after A.
TEST(LibrarySearchImage, ReferencesBetweenLibraryModulesAreRelocated) {
  Sandbox sb;
  Module main_module("MAIN");
  const uint16_t a = main_module.external("a");
  main_module.bytes({0xCD}).word(op::symbol(a));
  sb.write("main.o", main_module.build());

  Module mod_a("A");
  mod_a.global("a", CODE, 0);
  const uint16_t b = mod_a.external("b");
  mod_a.bytes({0xC3}).word(op::symbol(b));
  Module mod_b("B");
  mod_b.global("b", CODE, 1);
  mod_b.bytes({0x00, 0xC9});
  Library lib;
  lib.add(mod_a).add(mod_b);
  sb.write("lib.lib", lib.build());

  const testsupport::RunResult r = sb.run_linker({"main.o", "lib.lib"});
  // main at 0x103 (3 bytes), A at 0x106 (3 bytes), B at 0x109: b = 0x10A.
  const Bytes image{0xC3, 0x03, 0x01, 0xCD, 0x06, 0x01, 0xC3, 0x0A, 0x01, 0x00, 0xC9, 0x00};
  EXPECT_EQ(r.output, kBanner + summary(0x100, 8, 0, 0, 12));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"lib.lib", "main.com", "main.o"}));
  EXPECT_EQ(sb.read("main.com"), image);
}

// A module with the root-symbol magic is accepted in a library and read as a
// root-symbol module: its symbols enter the link as root symbols, and it
// leaves no module for pass 2 (which would refuse its magic).
TEST(LibrarySearchImage, RootSymbolModuleInALibraryIsReadAsOne) {
  Sandbox sb;
  Module main_module("MAIN");
  main_module.global(".ovbgn", CODE, 0);
  const uint16_t r = main_module.external("rsym");
  main_module.word(op::symbol(r));
  sb.write("main.o", main_module.build());

  Module root("");
  root.magic(ROOT_MAGIC).symbols_first().code_size(0x200).data_size(0x10).udata_size(0x20);
  root.symbol_record(CODE, GLOBAL | ROOTSYM, 0x1234, 0, name8("rsym"));
  Library lib;
  lib.add(root, {"rsym"});
  sb.write("lib.lib", lib.build());

  const testsupport::RunResult run = sb.run_linker({"-t", "main.o", "lib.lib"});
  // The root sizes place the overlay at 0x230; the output takes .ovr.
  EXPECT_EQ(run.output, kBanner + summary(0x230, 2, 0, 0, 2));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"lib.lib", "main.o", "main.ovr", "main.sym"}));
  EXPECT_EQ(sb.read("main.ovr"), (Bytes{0xF1, 0x00, 0x30, 0x02, 0x02, 0x00, 0x00, 0x00, 0x30, 0x02, 0x34, 0x12}));
  EXPECT_EQ(testsupport::to_string(sb.read("main.sym")),
            "1234 rsym\r\n0230 _Corg_\r\n0230 .ovbgn\r\n0232 _Cend_\r\n0232 _Dorg_\r\n0232 _Dend_\r\n"
            "0232 _Uorg_\r\n0232 _Uend_\r\n");
}

// What the search leaves for pass 2, seen in the input list of an in-process
// link: one file entry for the library, then its loaded modules' offsets
// (block × 128) in the order of loading.
TEST(LibrarySearchInputList, RecordsTheLibraryAndItsLoadedModulesInOrder) {
  Sandbox sb;
  sb.write("main.o", tagged({"MAIN", 'M', {}, {"a"}}).build());
  Library lib;
  lib.add_module(tagged(kC));        // not wanted
  lib.add_module(tagged(kB));        // wanted by A
  lib.add_module(tagged(kANeedsB));  // wanted by main
  lib.entry_for(0, "c").entry_for(2, "a").entry_for(1, "b");
  sb.write("lib.lib", lib.build());
  const std::string main_path = sb.path("main.o").string();
  const std::string lib_path = sb.path("lib.lib").string();

  linker::LinkContext ctx;
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  ctx.out = sink;
  const std::string out_path = sb.path("main.com").string();
  EXPECT_EQ(linker::run_link(ctx, {"-o", out_path, main_path, lib_path}), 0);
  std::fclose(sink);

  ASSERT_EQ(ctx.input_list.size(), 5u);
  EXPECT_EQ(ctx.input_list[0].kind, linker::InputEntry::kFile);
  EXPECT_EQ(ctx.input_files[ctx.input_list[0].file].name, main_path);
  EXPECT_EQ(ctx.input_list[1].kind, linker::InputEntry::kModule);
  EXPECT_EQ(ctx.input_list[1].module_offset, 0u);
  EXPECT_EQ(ctx.input_list[2].kind, linker::InputEntry::kFile);
  EXPECT_EQ(ctx.input_files[ctx.input_list[2].file].name, lib_path);
  EXPECT_EQ(ctx.input_list[3].kind, linker::InputEntry::kModule);
  EXPECT_EQ(ctx.input_list[3].module_offset, uint32_t{lib.module_block(2)} * 128);
  EXPECT_EQ(ctx.input_list[4].kind, linker::InputEntry::kModule);
  EXPECT_EQ(ctx.input_list[4].module_offset, uint32_t{lib.module_block(1)} * 128);
  EXPECT_EQ(sb.read("main.com"), com_image("MAB"));
}

}  // namespace
