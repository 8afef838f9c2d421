// Short names of long names, their side file and the collision check. The
// expected short names were worked out by hand from the rule (FNV-1a of the
// name, low 25 bits in base 32), not by the code under test.
#include "objfmt/long_names.h"

#include <gtest/gtest.h>

namespace {

struct ShortCase {
  const char* name;
  const char* stored;
};

// clang-format off
const ShortCase kShortCases[] = {
    {"___sdcc_call_hl", "sd~gvnvv"},
    {"___sdcc_call_iy", "sd~0ockt"},
    {"__mullong",       "mu~butrd"},
    {"__mullonglong",   "mu~ik1fb"},
    {"_printf_long",    "pr~qlqa0"},
    {"_divslong",       "di~k18jo"},  // nine characters: one too many
    {"_main",           "_main"},     // fits: kept
    {"abcdefgh",        "abcdefgh"},  // exactly eight
};
// clang-format on

TEST(LongNames, StoredNameFollowsTheRule) {
  for (const ShortCase& c : kShortCases) EXPECT_EQ(objfmt::stored_name(c.name), c.stored) << c.name;
  // Nothing after the underscores: the two characters are padded.
  EXPECT_EQ(objfmt::short_name("___"), "__~5kepk");
}

TEST(LongNames, NamesTheListingCannotShowAreMapped) {
  EXPECT_FALSE(objfmt::name_fits("a b"));
  EXPECT_FALSE(objfmt::name_fits(std::string("a\x01", 2)));
  EXPECT_FALSE(objfmt::name_fits(""));
  EXPECT_EQ(objfmt::stored_name("a b").substr(0, 3), "a_~");  // the blank is not kept either
  EXPECT_EQ(objfmt::stored_name("a b").size(), 8u);
}

TEST(LongNames, InitRoutineNames) {
  EXPECT_EQ(objfmt::init_routine_name("crt0"), "?gs6tal4");
  EXPECT_EQ(objfmt::init_routine_name("a"), "?gs0oa9c");
  EXPECT_TRUE(objfmt::is_init_routine_name("?gs6tal4"));
  EXPECT_FALSE(objfmt::is_init_routine_name("?gs6taw4"));  // w is no base-32 digit
  EXPECT_FALSE(objfmt::is_init_routine_name("?gs6ta"));
  EXPECT_FALSE(objfmt::is_init_routine_name("_gs6tal4"));
}

TEST(LongNames, SideFileName) {
  EXPECT_EQ(objfmt::names_path_for("prog.o"), "prog.names");
  EXPECT_EQ(objfmt::names_path_for("dir.x/prog"), "dir.x/prog.names");
  EXPECT_EQ(objfmt::names_path_for("a.b.o"), "a.b.names");
  EXPECT_EQ(objfmt::names_path_for("lib/.hidden"), "lib/.hidden.names");
}

TEST(LongNames, MapTextRoundTrip) {
  const std::string text =
      "module di~k18jo _divslong\n"
      "global sd~gvnvv ___sdcc_call_hl\n"
      "init ?gsk18jo _divslong\n";
  objfmt::NameMap map;
  std::string error;
  ASSERT_TRUE(objfmt::parse_name_map(text, map, error)) << error;
  ASSERT_EQ(map.entries.size(), 3u);
  EXPECT_EQ(map.entries[0].kind, objfmt::NameEntry::kModule);
  EXPECT_EQ(map.entries[1].stored, "sd~gvnvv");
  EXPECT_EQ(map.entries[1].full, "___sdcc_call_hl");
  EXPECT_EQ(map.entries[2].kind, objfmt::NameEntry::kInit);
  EXPECT_EQ(map.full_name("sd~gvnvv", objfmt::NameEntry::kGlobal), "___sdcc_call_hl");
  EXPECT_EQ(map.full_name("sd~gvnvv", objfmt::NameEntry::kModule), "");
  EXPECT_EQ(objfmt::format_name_map(map), text);
}

TEST(LongNames, BadMapTextIsRefusedWithItsLine) {
  struct Bad {
    const char* text;
    const char* error;
  };
  const Bad cases[] = {
      {"global a~b\n", "line 1: not KIND SHORT LONG"},
      {"module x y\nsymbol a b\n", "line 2: unknown kind 'symbol'"},
      {"global toolongname x\n", "line 1: 'toolongname' is no stored name"},
  };
  for (const Bad& c : cases) {
    objfmt::NameMap map;
    std::string error;
    EXPECT_FALSE(objfmt::parse_name_map(c.text, map, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(LongNames, CollisionsAreFoundAcrossSources) {
  objfmt::NameSource a{"a.o", {}, {"_main"}};
  a.map.entries.push_back({objfmt::NameEntry::kGlobal, "mu~butrd", "__mullong"});
  objfmt::NameSource b{"b.o", {}, {}};
  b.map.entries.push_back({objfmt::NameEntry::kGlobal, "mu~butrd", "__mullong"});  // the same name: fine
  b.map.entries.push_back({objfmt::NameEntry::kGlobal, "ab~00000", "_first_long_name"});
  b.map.entries.push_back({objfmt::NameEntry::kModule, "_main", "_main_module_x"});  // modules apart
  objfmt::NameSource c{"c.lib", {}, {"mu~butrd"}};  // written so by hand: a different name
  c.map.entries.push_back({objfmt::NameEntry::kGlobal, "ab~00000", "_second_long_name"});
  c.map.entries.push_back({objfmt::NameEntry::kGlobal, "ab~00000", "_third_long_name"});  // reported once

  const auto found = objfmt::find_collisions({a, b, c});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(objfmt::collision_message(found[0]),
            "stored name ab~00000 stands for both _first_long_name (in b.o) and _second_long_name (in c.lib)");
  EXPECT_EQ(objfmt::collision_message(found[1]),
            "stored name mu~butrd stands for both __mullong (in a.o) and mu~butrd (in c.lib)");
}

TEST(LongNames, NoCollisionAmongDistinctNames) {
  objfmt::NameSource a{"a.o", {}, {"_main", "_f"}};
  a.map.entries.push_back({objfmt::NameEntry::kGlobal, "sd~gvnvv", "___sdcc_call_hl"});
  a.map.entries.push_back({objfmt::NameEntry::kGlobal, "sd~0ockt", "___sdcc_call_iy"});
  EXPECT_TRUE(objfmt::find_collisions({a}).empty());
}

}  // namespace
