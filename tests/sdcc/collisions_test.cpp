// The collision check a driver runs over the inputs of a link: the objects
// zlas writes, with their names files, read back by the format library.
#include <gtest/gtest.h>

#include "objfmt/long_names.h"
#include "tests/asm/zlas_run.h"

namespace {

// Assembles pairs of modules, loads each object together with its names file into a NameSource,
// and has find_collisions compare the sources. Only different long names behind one stored name
// count as a collision; the same long name in both modules is simply one symbol. A source that
// cannot be loaded gives false and a reason in why.
TEST(NameCollisions, TwoModulesWhoseLongNamesShareAStoredName) {
  testsupport::Sandbox sb;
  // The two names agree in the low 25 bits of their hashes (found by a search).
  sb.write("a.s", "\t.module a\n_collide_18764::\n\tret\n");
  sb.write("b.s", "\t.module b\n\tcall _collide_59200\n\tcall _main\n");
  ASSERT_EQ(zlastest::run_zlas(sb, {"a.s"}).status, 0);
  ASSERT_EQ(zlastest::run_zlas(sb, {"b.s"}).status, 0);

  objfmt::NameSource a, b;
  std::string why;
  ASSERT_TRUE(objfmt::load_name_source(sb.path("a.o").string(), a, why)) << why;
  ASSERT_TRUE(objfmt::load_name_source(sb.path("b.o").string(), b, why)) << why;
  // The long name b calls is not among the plain names, and neither is the module name b.
  EXPECT_EQ(b.plain_names, std::vector<std::string>{"_main"});
  const auto found = objfmt::find_collisions({a, b});
  ASSERT_EQ(found.size(), 1u);
  // The order follows the list passed in: a's name first, then b's.
  EXPECT_EQ(found[0].first, "_collide_18764");
  EXPECT_EQ(found[0].second, "_collide_59200");
  // Only the readable part is checked: the first two letters after the underscore, then the tilde
  // before the hash digits.
  EXPECT_EQ(found[0].stored.substr(0, 3), "co~");
}

TEST(NameCollisions, OneLongNameInTwoModulesIsNone) {
  testsupport::Sandbox sb;
  sb.write("a.s", "\t.module a\n___sdcc_call_hl::\n\tjp (hl)\n");
  sb.write("b.s", "\t.module b\n\tcall ___sdcc_call_hl\n");
  ASSERT_EQ(zlastest::run_zlas(sb, {"a.s"}).status, 0);
  ASSERT_EQ(zlastest::run_zlas(sb, {"b.s"}).status, 0);
  objfmt::NameSource a, b;
  std::string why;
  ASSERT_TRUE(objfmt::load_name_source(sb.path("a.o").string(), a, why)) << why;
  ASSERT_TRUE(objfmt::load_name_source(sb.path("b.o").string(), b, why)) << why;
  EXPECT_TRUE(a.plain_names.empty());
  EXPECT_TRUE(objfmt::find_collisions({a, b}).empty());
}

TEST(NameCollisions, ANameSourceMustBeAnObjectOrLibrary) {
  testsupport::Sandbox sb;
  sb.write("x.o", "not an object");
  objfmt::NameSource s;
  std::string why;
  EXPECT_FALSE(objfmt::load_name_source(sb.path("x.o").string(), s, why));
  EXPECT_EQ(why, "not an object file or library");
  sb.write("y.s", "\t.module y\n_y::\n");
  ASSERT_EQ(zlastest::run_zlas(sb, {"y.s"}).status, 0);
  // The object is valid and only its names file is spoilt, so this failure can come from nowhere
  // but the names file.
  sb.write("y.names", "bogus\n");
  EXPECT_FALSE(objfmt::load_name_source(sb.path("y.o").string(), s, why));
  EXPECT_EQ(why, sb.path("y.names").string() + ": line 1: not KIND SHORT LONG");
}

}  // namespace
