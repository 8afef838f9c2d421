// What each form of SDCC's assembly becomes: the module's symbol records and
// loader items as the inspector shows them (the stream offsets left out).
// The expected text is written out by hand from the Z80's encodings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "tests/asm/zlas_run.h"

namespace {

// Runs a table of small assembly sources through zlas and compares the symbol records and loader
// items that zldump prints for each object with text kept beside the source. The helper
// records_and_items cuts the dump down to those two parts, so the expected text carries no stream
// offsets. The remaining tests look at the names file instead: its lines, its replacement when an
// old one is there, and its absence when the output is a device.
struct Form {
  // Also the last part of the test's name in GoogleTest, so it must be unique in the table and
  // hold only letters, digits and underscores.
  const char* name;
  const char* source;
  const char* expected;  // records, then items
};

// GoogleTest finds this overload by argument-dependent lookup and prints the form's name in
// failure messages instead of the raw bytes of three pointers.
void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }

// The records and items of zldump's view of t.o, each item without the
// offset in the stream that leads its line.
std::string records_and_items(const testsupport::Sandbox& sb) {
  const testsupport::RunResult r = sb.run(ZLDUMP_PATH, {"t.o"});
  // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and cannot
  // stand in a function that returns a string. After a failure the filter still runs on whatever
  // was printed.
  EXPECT_EQ(r.status, 0) << r.output << r.errors;
  std::istringstream in(r.output);
  std::string line, out;
  // Two switches that are set once and stay set: on starts the copying, items starts the cutting
  // of offsets.
  bool on = false, items = false;
  while (std::getline(in, line)) {
    // The heading itself is kept, since copying starts on the same pass; that is why each expected
    // text begins with its count of symbol records.
    if (line.find("symbol records:") != std::string::npos) on = true;
    // Drops everything before the records, and the value records heading wherever it stands.
    if (!on || line.find("value records:") != std::string::npos) continue;
    // The loader items heading is dropped too, so the items follow the records directly in the
    // expected text.
    if (line.find("loader items") != std::string::npos) {
      items = true;
      continue;
    }
    // The stream offset fills the first 10 columns of an item's line. Record lines come before the
    // switch and keep their indentation; a line of 10 characters or fewer is left whole, so substr
    // never cuts it away.
    if (items && line.size() > 10) line = line.substr(10);
    out += line + "\n";
  }
  return out;
}

// clang-format off
const Form kForms[] = {
    {"Immediates", "\tld a,#5\n\tld hl,#0x1234\n\tld a,#'A\n\tld bc,#-2\n",
     "  symbol records: 0\n"
     "c 0000  bytes 3e 05 21 34 12 3e 41 01 fe ff\n"
     "        end\n"},
    {"LowAndHighBytes", "lab:\tnop\n\tld a,#<(lab)\n\tld a,#>(lab)\n\tld a,#<(_ext+2)\n\tld a,#>_ext\n",
     "  symbol records: 1\n"
     "    [0] extern global       value 0x0000 base 0  _ext\n"
     "c 0000  bytes 00 3e\n"
     "c 0002  byte low(code)\n"
     "c 0003  bytes 3e\n"
     "c 0004  byte high(code)\n"
     "c 0005  bytes 3e\n"
     "c 0006  byte low(_ext+2)  ; sym[0]\n"
     "c 0007  bytes 3e\n"
     "c 0008  byte high(_ext)  ; sym[0]\n"
     "        end\n"},
    {"IndexWithTheDisplacementBeforeTheBrackets", "\tld 0 (ix), #0x05\n\tld l, -3 (ix)\n\tld (iy), a\n\tld e,127 (iy)\n",
     "  symbol records: 0\n"
     "c 0000  bytes dd 36 00 05 dd 6e fd fd 77 00 fd 5e 7f\n"
     "        end\n"},
    {"MemoryOperandsWithHashInside",
     "\tld a,(_x+1)\n\tld hl,(_x)\n\t.area _DATA\n_buf:\t.ds 4\n\t.area _CODE\n\tld a,(#(_buf + 1) + 0)\n",
     "  symbol records: 1\n"
     "    [0] extern global       value 0x0000 base 0  _x\n"
     "c 0000  bytes 3a\n"
     "c 0001  word _x+1+0  ; sym[0]\n"
     "c 0003  bytes 2a\n"
     "c 0004  word _x  ; sym[0]\n"
     "c 0006  bytes 3a\n"
     "c 0007  word udata+1\n"
     "        end\n"},
    {"TemporaryLabelsBetweenOrdinaryOnes",
     "_f::\n00101$:\tnop\n\tjr\t00101$\n_g::\n00101$:\tnop\n\tjr\t00102$\n\tnop\n00102$:\n\tjr\t00101$\n",
     "  symbol records: 2\n"
     "    [0] code   global       value 0x0000 base 0  _f\n"
     "    [1] code   global       value 0x0003 base 0  _g\n"
     "c 0000  bytes 00 18 fd 00 18 01 00 18 fa\n"
     "        end\n"},
    {"NamesAreCaseSensitiveAndUndeclaredOnesExternal", "_foo::\n\tnop\n_FOO::\n\tret\n\tcall _Foo\n",
     "  symbol records: 3\n"
     "    [0] code   global       value 0x0000 base 0  _foo\n"
     "    [1] code   global       value 0x0001 base 0  _FOO\n"
     "    [2] extern global       value 0x0000 base 0  _Foo\n"
     "c 0000  bytes 00 c9 cd\n"
     "c 0003  word _Foo  ; sym[2]\n"
     "        end\n"},
    {"DataDirectives", "\t.db 1, #2, 0x33\n\t.byte #0x78, #0x56\n\t.dw #0x04d2, lab\nlab:\t.ascii \"hi\"\n\t.ds 3\n\t.db 9\n",
     "  symbol records: 0\n"
     "c 0000  bytes 01 02 33 78 56 d2 04\n"
     "c 0007  word code+9\n"
     "c 0009  bytes 68 69\n"
     "c 000b  gap 3\n"
     "c 000e  bytes 09\n"
     "        end\n"},
    {"InitialisersMergedIntoTheirVariables",
     "\t.area _INITIALIZED\n_g::\n\t.ds 2\n_c::\n\t.ds 1\n\t.area _CODE\n\tld hl,(_g)\n\tld a,(_c)\n"
     "\t.area _INITIALIZER\n__xinit__g:\n\t.dw #0x04d2\n__xinit__c:\n\t.db #7\n",
     "  symbol records: 2\n"
     "    [0] data   global       value 0x0000 base 0  _g\n"
     "    [1] data   global       value 0x0002 base 0  _c\n"
     "c 0000  bytes 2a\n"
     "c 0001  word data\n"
     "c 0003  bytes 3a\n"
     "c 0004  word data+2\n"
     "c 0006  data\n"
     "d 0000  bytes d2 04 07\n"
     "        end\n"},
    {"StartUpCodeBecomesARoutineAfterTheCode",
     "\t.module m\n\t.area _GSINIT\n\tld hl,#7\n\t.area _GSFINAL\n\t.area _CODE\n_main::\n\tret\n"
     "\t.area _GSINIT\n\tld (_s),hl\n\t.area _DATA\n_s:\t.ds 2\n",
     "  symbol records: 2\n"
     "    [0] code   global       value 0x0000 base 0  _main\n"
     "    [1] code   global       value 0x0001 base 0  ?gs0obro  (start-up routine of m)\n"
     "c 0000  bytes c9 21 07 00 22\n"
     "c 0005  word udata\n"
     "c 0007  bytes c9\n"
     "        end\n"},
    {"FixedAddressesAreAbsoluteSymbols",
     "\t.globl _fixed\n\t.area _DATA\n_fixed\t=\t0x4000\n\t.area _DABS (ABS)\n\t.org 0x4010\n_fi::\n\t.ds 1\n"
     "\t.area _CODE\n\tld a,(_fi)\n\tld hl,(_fixed)\n_port\t=\t0x0010\n\tout (_port), a\n\tin a,(_port)\n",
     "  symbol records: 2\n"
     "    [0] abs    global       value 0x4000 base 0  _fixed\n"
     "    [1] abs    global       value 0x4010 base 0  _fi\n"
     "c 0000  bytes 3a 10 40 2a 00 40 d3 10 db 10\n"
     "        end\n"},
    {"LongNamesAreStoredShort", "\tcall ___sdcc_call_hl\n\tjp __mullonglong\n___sdcc_call_iy::\n\tjp (iy)\n",
     "  symbol records: 3\n"
     "    [0] extern global       value 0x0000 base 0  sd~gvnvv  (___sdcc_call_hl)\n"
     "    [1] extern global       value 0x0000 base 0  mu~ik1fb  (__mullonglong)\n"
     "    [2] code   global       value 0x0006 base 0  sd~0ockt  (___sdcc_call_iy)\n"
     "c 0000  bytes cd\n"
     "c 0001  word sd~gvnvv  ; sym[0]\n"
     "c 0003  bytes c3\n"
     "c 0004  word mu~ik1fb  ; sym[1]\n"
     "c 0006  bytes fd e9\n"
     "        end\n"},
    {"RegistersAndBareOperands",
     "\tex af,af'\n\tjp (hl)\n\tld a,i\n\trst 0x08\n\tim 1\n\tbit 3, a\n\tset 7, 2 (ix)\n\tout (c), a\n\tdjnz .\n",
     "  symbol records: 0\n"
     "c 0000  bytes 08 e9 ed 57 cf ed 56 cb 5f dd cb 02 fe ed 79 10\n"
     "c 0010  bytes fe\n"
     "        end\n"},
    {"EquatesOfAddressesAndNumbers",
     "_n = 3\n\tld hl,#_n\n\t.area _DATA\n\t.ds 4\n_v:\t.ds 2\n_w = _v + 1\n\t.area _CODE\n\tld hl,#_w\n",
     "  symbol records: 0\n"
     "c 0000  bytes 21 03 00 21\n"
     "c 0004  word udata+5\n"
     "        end\n"},
    {"NumbersInEveryRadix", "\t.db 0x1f, 0X1F, 0h1f, 0o17, 0q17, 0b101, 0d99, 017, 'a', 'b'\n",
     "  symbol records: 0\n"
     "c 0000  bytes 1f 1f 1f 0f 0f 05 63 11 61 62\n"
     "        end\n"},
    {"ExpressionsAsInC", "\t.dw #1 + 2 * 3, #7 >> 1 | 0x100, #~0 & 0xff, #(2 + 3) * 4, #-1 ^ 0x0f, #17 % 5 << 2\n",
     "  symbol records: 0\n"
     "c 0000  bytes 07 00 03 01 ff 00 14 00 f0 ff 08 00\n"
     "        end\n"},
};
// clang-format on

class AsxxxxForm : public testing::TestWithParam<Form> {};

// Each form gets its own sandbox, so no t.o from another case can be read by mistake. To work out
// an expected text by hand, take TemporaryLabelsBetweenOrdinaryOnes: _g starts at 3 and opens a
// new scope for 00101$. The jump at 4 ends at 6 and goes to 00102$ at 7, giving 18 01; the jump at
// 7 ends at 9 and goes back to 3, giving 18 fa.
TEST_P(AsxxxxForm, GivesItsRecordsAndItems) {
  testsupport::Sandbox sb;
  sb.write("t.s", GetParam().source);
  const zlastest::ZlasRun r = zlastest::run_zlas(sb, {"--sdcc", "t.s"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A warning would leave the status at 0, so the message text has to be empty as well.
  EXPECT_EQ(r.err, "");
  // A run of plain bytes breaks after 16: in RegistersAndBareOperands the opcode 10 of djnz is the
  // sixteenth byte, and its displacement fe, two back from the next instruction, starts a new item
  // at 0010.
  EXPECT_EQ(records_and_items(sb), GetParam().expected);
}

// ValuesIn copies the forms, but their pointers still lead to string literals, which live as long
// as the program.
INSTANTIATE_TEST_SUITE_P(Forms, AsxxxxForm, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<Form>& i) { return std::string(i.param.name); });

// The long names of a module are kept beside it, one line each.
TEST(AsxxxxNames, TheNamesFileMapsEveryStoredNameThatIsNotTheName) {
  testsupport::Sandbox sb;
  sb.write("long.s",
           "\t.module __mulsint2slong\n\tcall ___sdcc_call_hl\n_short::\n___sdcc_call_iy::\n"
           "\t.area _GSINIT\n\tnop\n");
  // With -o the names file takes its name from the output, out.names, and not from the source
  // long.s.
  const zlastest::ZlasRun r = zlastest::run_zlas(sb, {"long.s", "-o", "out.o"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The module comes first, then the globals, then the start-up routine, whose long name is the
  // module's own. _short has no line because its stored name is the name itself.
  EXPECT_EQ(testsupport::to_string(sb.read("out.names")),
            "module mu~ts09o __mulsint2slong\n"
            "global sd~gvnvv ___sdcc_call_hl\n"
            "global sd~0ockt ___sdcc_call_iy\n"
            "init ?gsts09o __mulsint2slong\n");
}

// A module without long names still gets its (empty) names file, so that a
// stale one from an earlier run never speaks for it.
TEST(AsxxxxNames, AModuleOfShortNamesGetsAnEmptyNamesFile) {
  testsupport::Sandbox sb;
  // An old file with a well-formed line, which must be gone after the run: the assembler has to
  // replace the file, not add to it or leave it alone.
  sb.write("t.names", "global ab~00000 _stale_name\n");
  sb.write("t.s", "\t.module t\n_main::\n\tret\n");
  const zlastest::ZlasRun r = zlastest::run_zlas(sb, {"t.s"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testsupport::to_string(sb.read("t.names")), "");
}

// An object module written to a device has no names file beside it.
TEST(AsxxxxNames, NoNamesFileBesideADevice) {
  // The word struct is needed here, since stat is also the name of the function called below.
  struct stat st {};
  ASSERT_EQ(stat("/dev/zero", &st), 0);
  // Checked before anything is written: the run below names this path as its output, and only a
  // character device makes it the case under test.
  ASSERT_TRUE(S_ISCHR(st.st_mode)) << "/dev/zero is no character device on this machine";
  testsupport::Sandbox sb;
  // The long external matters: with it there is a name to record, so a names file that was written
  // anyway would have a line in it.
  sb.write("t.s", "\t.module t\n\tcall ___sdcc_call_hl\n");
  const zlastest::ZlasRun r = zlastest::run_zlas(sb, {"-o", "/dev/zero", "t.s"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Both places are checked, the one beside the output and the one beside the source.
  EXPECT_FALSE(std::filesystem::exists("/dev/zero.names"));
  EXPECT_FALSE(sb.exists("t.names"));
}

}  // namespace
