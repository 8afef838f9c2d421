// zldump shows the C names of stored names where the names file is beside
// the object.
#include <gtest/gtest.h>

#include "tests/asm/zlas_run.h"

namespace {

// Assembles small SDCC sources in a fresh sandbox, then runs zldump on the object and compares its
// text. Four of the tests share this source: its module, an external and a global need short
// stored names, while _short is stored as it stands. The call fills bytes 0 to 2, so _short,
// ___sdcc_call_iy and the start-up routine made from _GSINIT all land at 0003.
const char kSource[] =
    "\t.module __mulsint2slong\n\tcall ___sdcc_call_hl\n_short::\n___sdcc_call_iy::\n\t.area _GSINIT\n\tnop\n";

TEST(CNames, TheDumpShowsThemBesideTheStoredNames) {
  testsupport::Sandbox sb;
  sb.write("long.s", kSource);
  ASSERT_EQ(zlastest::run_zlas(sb, {"long.s"}).status, 0);
  const testsupport::RunResult r = sb.run(ZLDUMP_PATH, {"long.o"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find("\nmodule mu~ts09o  (__mulsint2slong) at offset 0x0"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("    [0] extern global       value 0x0000 base 0  sd~gvnvv  (___sdcc_call_hl)\n"
                          "    [1] code   global       value 0x0003 base 0  _short\n"
                          "    [2] code   global       value 0x0003 base 0  sd~0ockt  (___sdcc_call_iy)\n"
                          "    [3] code   global       value 0x0003 base 0  ?gsts09o  (start-up routine of "
                          "__mulsint2slong)\n"),
            std::string::npos)
      << r.output;
}

TEST(CNames, TheNameListShowsThemToo) {
  testsupport::Sandbox sb;
  sb.write("long.s", kSource);
  ASSERT_EQ(zlastest::run_zlas(sb, {"long.s"}).status, 0);
  const testsupport::RunResult r = sb.run(ZLDUMP_PATH, {"-s", "long.o"});
  EXPECT_EQ(r.status, 0) << r.errors;
  // The whole list is compared here, so an extra or reordered line fails, while the full dump is
  // only searched for its parts.
  EXPECT_EQ(r.output,
            "     U sd~gvnvv  (___sdcc_call_hl)\n"
            "0003 T _short\n"
            "0003 T sd~0ockt  (___sdcc_call_iy)\n"
            "0003 T ?gsts09o  (start-up routine of __mulsint2slong)\n");
}

TEST(CNames, WithoutTheNamesFileOnlyTheStoredNames) {
  testsupport::Sandbox sb;
  sb.write("long.s", kSource);
  ASSERT_EQ(zlastest::run_zlas(sb, {"long.s"}).status, 0);
  // Removed only after the assembly, so the object itself is unchanged; a missing names file is no
  // error and the status stays 0.
  std::remove(sb.path("long.names").c_str());
  const testsupport::RunResult r = sb.run(ZLDUMP_PATH, {"-s", "long.o"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, "     U sd~gvnvv\n0003 T _short\n0003 T sd~0ockt\n0003 T ?gsts09o\n");
}

TEST(CNames, ADamagedNamesFileIsReportedAndNotUsed) {
  testsupport::Sandbox sb;
  sb.write("long.s", kSource);
  ASSERT_EQ(zlastest::run_zlas(sb, {"long.s"}).status, 0);
  // Two fields where three are needed. The listing must still come out complete, without even the
  // long name of sd~gvnvv, though the status is 1.
  sb.write("long.names", "global sd~gvnvv\n");
  const testsupport::RunResult r = sb.run(ZLDUMP_PATH, {"-s", "long.o"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "zldump: long.names: line 1: not KIND SHORT LONG\n");
  EXPECT_EQ(r.output, "     U sd~gvnvv\n0003 T _short\n0003 T sd~0ockt\n0003 T ?gsts09o\n");
}

// SDCC writes a C identifier in UTF-8 as it stands; the global name is
// stored short (its bytes past 7Fh shown as '_', the hash digits of FNV-1a
// over the whole name, worked out apart from the code: c5i64 and qbqi7).
TEST(CNames, UtfEightNamesAreStoredShort) {
  testsupport::Sandbox sb;
  // A hex escape takes every hex digit after it, so a letter from a to f must not follow one
  // directly. The single colon keeps the third label local, hence its absence from the expected
  // list.
  sb.write("u.asm",
           "\t.module u\n\t.globl _z\xc3\xa4hler\n\t.area _CODE\n_f\xc3\xbc::\n\tld hl,(_z\xc3\xa4hler)\n"
           "_l\xc3\xb6k:\n\tret\n\t.area _DATA\n_z\xc3\xa4hler::\n\t.ds 2\n");
  ASSERT_EQ(zlastest::run_zlas(sb, {"u.asm"}).status, 0);
  const testsupport::RunResult r = sb.run(ZLDUMP_PATH, {"-s", "u.o"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output,
            "0000 B z_~c5i64  (_z\xc3\xa4hler)\n"
            "0000 T f_~qbqi7  (_f\xc3\xbc)\n");
}

}  // namespace
