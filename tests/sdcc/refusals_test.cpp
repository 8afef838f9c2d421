// What SDCC's assembly may not hold: each construct outside the dialect is an
// error at its file, line and column that names it, and no object module
// and no names file are left.
#include <gtest/gtest.h>

#include "tests/asm/zlas_run.h"
#include "tests/sdcc/sdcc_chain.h"
#include "tests/support/external_tools.h"

namespace {

// One case of the table: a source to refuse and the text its error must start with. The name
// becomes part of the test's name, so it must be unique in the table and keep to letters, digits
// and underscores, as GoogleTest requires.
struct Refusal {
  const char* name;
  const char* source;
  const char* message;  // the first line on standard error
};

// GoogleTest finds this overload by the argument's type and uses it to show a parameter, which
// would otherwise be printed as raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// clang-format off
const Refusal kRefusals[] = {
    {"ImmediateWithoutHash", "\tnop\n\tld a,5\n",
     "t.s:2:2: error: the value '5' is written #5 in SDCC assembly"},
    {"DisplacementInsideTheBrackets", "\tld (ix+5),a\n",
     "t.s:1:6: error: an index displacement goes before the brackets: d (ix)"},
    {"JumpTargetWithHash", "\tjp #_f\n",
     "t.s:1:2: error: a jump target takes no '#': '#_f'"},
    {"BytesAtAFixedAddress", "\t.area _CABS (ABS)\n\t.org 0x100\n\t.db 1\n",
     "t.s:3:2: error: bytes at a fixed address (area _CABS (ABS)) cannot be carried by the object format: only "
     "labels and .ds belong there"},
    {"CodeAtAFixedAddress", "\t.area _HEADER (ABS)\n\t.org 0\n\tjp 0x100\n",
     "t.s:3:2: error: bytes at a fixed address (area _HEADER (ABS)) cannot be carried by the object format: only "
     "labels and .ds belong there"},
    {"NamedAddressSpace", "\t.area _XSEG\n_x::\n\t.ds 2\n",
     "t.s:1:2: error: area _XSEG is not carried by the object format (a named address space?): code goes in "
     "_CODE, _HOME or _CODE_*, data in _DATA, _BSS, _INITIALIZED and _INITIALIZER, start-up code in _GSINIT and "
     "_GSFINAL, fixed addresses in (ABS) areas"},
    {"AreaOptions", "\t.area _CODE (REL,CON)\n",
     "t.s:1:14: error: area options other than (ABS) are not taken"},
    {"UnknownDirective", "\t.include \"other.s\"\n",
     "t.s:1:2: error: directive '.include' is not taken in SDCC assembly"},
    {"BytesInUninitialisedData", "\t.area _DATA\n\t.db 1\n",
     "t.s:2:2: error: area _DATA holds uninitialised data: only .ds belongs there"},
    {"BytesInTheVariablesArea", "\t.area _INITIALIZED\n_g::\n\t.dw 1\n",
     "t.s:3:2: error: area _INITIALIZED only names its variables (labels and .ds); their bytes belong in "
     "_INITIALIZER"},
    {"InitialiserShorterThanItsVariable",
     "\t.area _INITIALIZED\n_g::\n\t.ds 2\n_lg::\n\t.ds 4\n\t.area _INITIALIZER\n__xinit__g:\n\t.dw #1\n"
     "__xinit__lg:\n\t.dw #2\n",
     "t.s:4:1: error: the initialiser '__xinit__lg' holds 2 bytes, but its variable '_lg' has 4 bytes"},
    {"VariableWithoutInitialiser", "\t.area _INITIALIZED\n_g::\n\t.ds 2\n_h::\n\t.ds 1\n"
     "\t.area _INITIALIZER\n__xinit__g:\n\t.dw #1\n",
     "t.s:4:1: error: variable '_h' in _INITIALIZED has no initialiser in _INITIALIZER"},
    {"TemporaryLabelOfAnotherScope", "_f::\n00101$:\n\tnop\n_g::\n\tjr 00101$\n",
     "t.s:5:5: error: temporary label '00101$' is not defined between the labels around it"},
    {"OrgOutsideAnAbsoluteArea", "\t.area _CODE\n\t.org 0x100\n",
     "t.s:2:2: error: .org belongs in an (ABS) area; area _CODE is placed by the linker"},
    {"LabelDefinedTwice", "_a::\n\tnop\n_a::\n",
     "t.s:3:1: error: '_a' is defined twice"},
    {"UnknownInstruction", "\tmov a,b\n",
     "t.s:1:2: error: unknown instruction 'mov'"},
    {"OperandsNoFormTakes", "\tld (hl),(hl)\n",
     "t.s:1:2: error: invalid operands for LD: (hl),(hl)"},
    {"UnknownCharacter", "\tld a,#@1\n",
     "t.s:1:8: error: unexpected character '@'"},
    {"NumberPastSixteenBits", "\t.dw 0x10000\n",
     "t.s:1:6: error: number 0x10000 does not fit in 16 bits"},
    {"ByteOutOfRange", "\t.db 300\n",
     "t.s:1:6: error: value 300 does not fit in a byte"},
    {"StringInDb", "\t.db \"ab\"\n",
     "t.s:1:6: error: a string goes in .ascii, not in .db"},
    {"AddressEquateUsedBeforeItsLine", "\t.area _DATA\n_v:\t.ds 2\n\t.area _CODE\n\tld hl,#_w\n_w = _v + 1\n",
     "t.s:4:9: error: '_w' is used before its value is known"},
    {"EquateToAnExternal", "_x = _y + 1\n",
     "t.s:1:1: error: '_x' = ... names a value only the linker knows; zlas cannot carry that"},
    // Two names whose hashes agree in their low 25 bits (found by a search).
    {"TwoLongNamesOneStoredName", "\tcall _collide_18764\n\tcall _collide_59200\n",
     "t.s: error: the names '_collide_18764' and '_collide_59200' are both stored as 'co~"},
};
// clang-format on

class AsxxxxRefusal : public testing::TestWithParam<Refusal> {};

// Runs once for each row, in a sandbox of its own, so a file found at the end can only come from
// this row's run. The checks are EXPECTs, so one run reports a wrong message and a left-over file
// together.
TEST_P(AsxxxxRefusal, IsAnErrorNamingItAndLeavesNoObject) {
  testsupport::Sandbox sb;
  sb.write("t.s", GetParam().source);
  const zlastest::ZlasRun r = zlastest::run_zlas(sb, {"--sdcc", "t.s"});
  EXPECT_EQ(r.status, 1);
  // If there is no newline, find returns npos and substr takes the whole text, so empty or
  // one-line output needs no case of its own.
  const std::string first = r.err.substr(0, r.err.find('\n'));
  // The line is cut to the length of the expected text, so a row may end early: the row for two
  // long names stops at 'co~, inside the stored name. A line shorter than the expected text still
  // fails the comparison.
  EXPECT_EQ(first.substr(0, std::string(GetParam().message).size()), GetParam().message) << r.err;
  EXPECT_FALSE(sb.exists("t.o"));
  EXPECT_FALSE(sb.exists("t.names"));
}

// Naming the cases after their rows lets a filter pick one, as in
// Refusals/AsxxxxRefusal.IsAnErrorNamingItAndLeavesNoObject/JumpTargetWithHash; by default they
// would be numbered.
INSTANTIATE_TEST_SUITE_P(Refusals, AsxxxxRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// What SDCC writes for a named address space and for constant data at a
// fixed address: each refused where it stands.
TEST(AsxxxxRefusal, SdccsNamedAddressSpaceAndFixedConstantData) {
  // This test needs the real compiler, since the assembly it checks is what SDCC itself writes;
  // the table above has its sources written by hand.
  ASSERT_TRUE(testsupport::installed(sdcctest::kSdcc, "sdcc"));
  testsupport::Sandbox sb;
  // __addressmod makes spc an address space selected by calling setb, and banked_var is placed in
  // it; __at fixes the address of table. One source thus leads to both refusals checked below.
  sb.write("ns.c",
           "void setb(void);\n__addressmod setb spc;\nspc int banked_var;\n"
           "const __at(0x5000) char table[] = {1, 2, 3};\n"
           "int main(void) { return banked_var + table[1]; }\n");
  // The C file is given by its full path, the assembly by its name in the sandbox. The result is
  // the compiler's messages, so a value here means failure.
  const auto failed = sdcctest::compile(sb, sb.path("ns.c").string(), "ns.asm");
  // The message after the assertion is evaluated only when it fails, so an empty optional is never
  // dereferenced.
  ASSERT_FALSE(failed.has_value()) << *failed;
  const zlastest::ZlasRun r = zlastest::run_zlas(sb, {"ns.asm"});
  EXPECT_EQ(r.status, 1);
  // The search starts at ": error:" and leaves out the line and column, which depend on how SDCC
  // lays out its assembly. Both errors are looked for in the output of one run, so the assembler
  // has to go on after the first; their order is not checked.
  EXPECT_NE(r.err.find(": error: area _spc is not carried by the object format (a named address space?)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(": error: bytes at a fixed address (area _CABS (ABS)) cannot be carried by the object format"),
            std::string::npos)
      << r.err;
  // Errors found part way through the module must still leave neither output behind.
  EXPECT_FALSE(sb.exists("ns.o"));
  EXPECT_FALSE(sb.exists("ns.names"));
}

}  // namespace
