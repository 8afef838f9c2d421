// The conventions of each family of published sources: the 8080 system
// assemblers (absolute code placed by ORG, no segments), their macro
// assembler (the same, with MACLIB), the relocating macro assemblers
// (CSEG, PUBLIC, EXTRN...) and plain Zilog sources (Z80 mnemonics from the
// first line, --z80). Each row is a source as its family wrote it and the
// bytes it must give once assembled and linked with its code at 100h; the
// second table holds what must be an error naming the construct rather than
// other bytes.
#include <gtest/gtest.h>

#include <string>

#include "tests/asm/zlas_run.h"
#include "tests/asm_classic/classic_build.h"

namespace {

using testsupport::Bytes;

struct Case {
  const char* name;
  std::string source;
  Bytes bytes;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Families : public testing::TestWithParam<Case> {};

TEST_P(Families, GiveThePublishedBytes) {
  const Case& c = GetParam();
  testsupport::Sandbox sb;
  sb.write("macro.lib", "SETA\tMACRO V\n\tMVI A,V\n\tENDM\n");
  sb.write("zzz.lib", "ZVAL\tEQU 33H\n");
  sb.write("words.mac", "WVAL\tEQU 44H\n");
  const classictest::Build b = classictest::build_program(sb, {{"t.asm", c.source}});
  ASSERT_TRUE(b.linked) << b.messages;
  EXPECT_EQ(classictest::hex(classictest::without_padding(b.image, c.bytes.size())), classictest::hex(c.bytes))
      << b.messages;
  EXPECT_EQ(b.messages.find("error"), std::string::npos) << b.messages;
}

// clang-format off
const Case kSystem[] = {
    // Instruction and register names as values.
    {"MnemonicStandsForItsOpcode", "\tORG 100H\n\tMVI A,JMP\n\tDB RET, NOP, HLT\n\tCPI MOV+1\n",
     {0x3E, 0xC3, 0xC9, 0x00, 0x76, 0xFE, 0x41}},
    {"RegisterNamesAreTheirNumbers",
     "\tORG 100H\nX\tEQU B\n\tMOV A,X\n\tCMP 0\n\tMVI 1,1AH\n\tDB B,C,D,E,H,L,M,A,SP,PSW\n",
     {0x78, 0xB8, 0x0E, 0x1A, 0, 1, 2, 3, 4, 5, 6, 7, 6, 6}},
    {"PairNumbers", "\tORG 100H\n\tLXI 2,1234H\n\tPUSH 6\n\tINX SP\n\tDAD 4\n",
     {0x11, 0x34, 0x12, 0xF5, 0x33, 0x29}},
    {"PairNamedByARegister", "ORG\t100H\n\tPUSH A\n\tPOP A\n\tLXI E,1\n\tINX L\n\tPUSH C\n",
     {0xF5, 0xF1, 0x11, 0x01, 0x00, 0x23, 0xC5}},
    // `$` inside names and numbers is ignored.
    {"DollarInsideNames", "\tORG 100H\nFILL$E5\tEQU 0E5H\n\tDB FILLE5, FILL$E$5, 0FF$H\nA$B:\tDW AB\n",
     {0xE5, 0xE5, 0xFF, 0x03, 0x01}},
    {"DollarStillTheLocation", "\tORG 100H\nS:\tDW $\n\tJMP $\n\tLXI H,$+3\n", {0x00, 0x01, 0xC3, 0x02, 0x01, 0x21, 0x08, 0x01}},
    // The relative jumps of the classic Z80 macro library for this family,
    // as z80asm assembles JR L1, NOP, NOP, L1: DJNZ L1, JR Z,L1.
    {"DollarInDataIsTheItemsAddress",
     "\tORG 100H\nJR\tMACRO ?N\n\tDB 18H,?N-$-1\n\tENDM\nDJNZ\tMACRO ?N\n\tDB 10H,?N-$-1\n\tENDM\nJRZ\tMACRO ?N\n"
     "\tDB 28H,?N-$-1\n\tENDM\n\tJR L1\n\tNOP\n\tNOP\nL1:\tDJNZ L1\n\tJRZ L1\n",
     {0x18, 0x02, 0x00, 0x00, 0x10, 0xFE, 0x28, 0xFC}},
    // `!` separates statements even after a comment.
    {"BangAfterComment", "\tORG 100H\n\tLXI H,0\t;comment! INX H\n\tNOP ; a ! DB 7 ! DB 8\n",
     {0x21, 0, 0, 0x23, 0x00, 7, 8}},
    {"BangInStringStaysText", "\tORG 100H\n\tDB '!';x\n", {'!'}},
    // A label without colon after `!`.
    {"LabelAfterBang", "\tORG 100H\n\tDB 1\nBUF\tDS 2 ! PTR DS 1 ! NXT DB 9\n\tDW PTR, NXT\n",
     {1, 0, 0, 0, 9, 0x03, 0x01, 0x04, 0x01}},
    // Directive and operator names in the label position.
    {"DirectiveNamesAsLabels",
     "\tORG 100H\nBYTE\tMVI B,8\nPAGE\tDB 2\nIFF\tDW 0\nLOW:\tNOP\nNUL\tEQU 5\n\tDW BYTE, PAGE, IFF, LOW\n\tIFDEF NUL\n\tDB 5\n\tENDIF\n",
     {0x06, 8, 2, 0, 0, 0x00, 0x00, 0x01, 0x02, 0x01, 0x03, 0x01, 0x05, 0x01, 5}},
    // MACLIB with a comment, and the library called MACRO.
    {"MaclibEndsAtTheBlank", "\tORG 100H\n\tMACLIB ZZZ\t;a comment\n\tDB ZVAL\n", {0x33}},
    {"MaclibMacro", "\tORG 100H\n\tMACLIB MACRO\n\tSETA 4\n", {0x3E, 4}},
    // = is equality in expressions.
    {"EqualSignCompares",
     "\tORG 100H\nMONTH\tEQU 1\n\tIF MONTH = 1\n\tDB 1\n\tENDIF\n\tIF MONTH = 2\n\tDB 2\n\tENDIF\n\tDW 3 = 3\n",
     {1, 0xFF, 0xFF}},
    // IF on a name defined further on.
    {"IfOnAForwardReference",
     "\tORG 100H\n\tIF DEBUG\n\tDB 1\n\tELSE\n\tDB 2\n\tENDIF\n\tIF (LATER-$) LT 10H\n\tDB 3\n\tELSE\n\tDB 4\n\tENDIF\n"
     "LATER:\tNOP\nDEBUG\tEQU 0\n",
     {2, 3, 0}},
    // A label on the ENDM line; the same EQU twice.
    {"LabelOnEndm", "\tORG 100H\nM\tMACRO\n\tDB 1\nEL:\tENDM\n\tM\n\tDW EL\n", {1, 0x01, 0x01}},
    {"SameEquTwice", "\tORG 100H\nX\tEQU 5\nX\tEQU 5\nX\tEQU 2+3\n\tDB X\n", {5}},
};

const Case kRelocating[] = {
    // `$` is a name character; a comment ends the line.
    {"DollarIsANameCharacter", "\tCSEG\nA$B:\tDB 1\nAB:\tDB 2\n\tDW A$B, AB\n", {1, 2, 0x00, 0x01, 0x01, 0x01}},
    {"DeclarationInColumnOneNamesAMacro", "\tCSEG\nPUTC\tMACRO\n\tDB 7\n\tENDM\nPUBLIC\tPUTC\nPUTC::\tPUTC\n",
     {7}},
    {"IncludeWithoutExtensionReadsMac", "\tCSEG\n\tINCLUDE WORDS\n\tDB WVAL\n", {0x44}},
    {"DollarInDataIsTheStatementsAddress", "\tCSEG\n\tDB 0, $-0\n\tDW 0, $\n", {0, 0, 0, 0, 0x02, 0x01}},
    {"PairIsNamedByItsFirstRegister", "\tCSEG\n\tPUSH B\n\tPOP PSW\n", {0xC5, 0xF1}},
    {"BangAfterCommentIsComment", "\tCSEG\n\tNOP ; comment ! DB 7\n\tDB 8\n", {0x00, 8}},
    {"ZilogLabelNamedLikeAnOperator", "\t.Z80\n\tCSEG\n\tJR NZ,LE\nLE:\tRET\n", {0x20, 0x00, 0xC9}},
    {"LabelOnEndmRelocating", "\tCSEG\nM\tMACRO\n\tDB 1\nEL:\tENDM\n\tM\n\tDW EL\n", {1, 0x01, 0x01}},
    // The jump-range check of the classic Z80 macro library: the distance
    // to a label further on decides between the jump and a marked fault.
    {"IfOnAForwardReferenceRelocating",
     "\tCSEG\nJRX\tMACRO D\n\tIF ((D-$-2) AND 0FF80H) EQ 0\n\tDB 18H, D-$-2\n\tELSE\n\tDB 0, 0\n\tENDIF\n\tENDM\n"
     "\tJRX NEAR\nNEAR:\tJRX FAR\n\tDS 200\nFAR:\tNOP\n",
     [] { Bytes b{0x18, 0x00, 0x00, 0x00}; b.resize(204, 0); b.push_back(0); return b; }()},
};
// clang-format on

std::string zilog(const char* body) { return std::string(body); }

// t.o linked with its code at 100h: the image without the linker's padding.
Bytes linked_image(const testsupport::Sandbox& sb, size_t size) {
  const testsupport::RunResult linked = sb.run_linker({"-b", "100", "-c", "100", "-o", "prog.bin", "t.o"});
  EXPECT_EQ(linked.status, 0) << linked.output;
  return sb.exists("prog.bin") ? classictest::without_padding(sb.read("prog.bin"), size) : Bytes{};
}

const Case kZilog[] = {
    {"DollarAndPercentNumbers",
     zilog("\tLD A,$1B\n\tLD B,0x1B\n\tLD C,%1010\n\tLD HL,$FFFF\n"),
     {0x3E, 0x1B, 0x06, 0x1B, 0x0E, 0x0A, 0x21, 0xFF, 0xFF}},
    {"EscapesInCharacters",
     zilog("\tLD A,'\\r'\n\tLD A,'\\n'\n\tDB '\\t', '\\0', '\\\\', \"ab\\n\"\n"),
     {0x3E, 0x0D, 0x3E, 0x0A, 0x09, 0x00, '\\', 'a', 'b', 0x0A}},
    {"DollarAloneIsTheLocation", zilog("\tJR $\n\tLD HL,$\n"), {0x18, 0xFE, 0x21, 0x02, 0x01}},
    {"BinaryAfterTheMnemonicPercentBetweenValues", zilog("\tAND %11011111\n\tLD A,7 % 4\n"), {0xE6, 0xDF, 0x3E, 3}},
    {"EscapesInAMacroAreReadOnce", zilog("M:\tMACRO\n\tDB '\\\\', \"\\r\"\n\tENDM\n\tM\n"), {'\\', 0x0D}},
    {"LabelsKeepTheirCase",
     zilog("\tJR done\ndone:\tSCF\n\tJP DONE\nDONE:\tXOR A\n"),
     {0x18, 0x00, 0x37, 0xC3, 0x06, 0x01, 0xAF}},
};

std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(System, Families, testing::ValuesIn(kSystem), case_name);
INSTANTIATE_TEST_SUITE_P(Relocating, Families, testing::ValuesIn(kRelocating), case_name);

class ZilogFamily : public testing::TestWithParam<Case> {};

TEST_P(ZilogFamily, GivesZ80AsmsBytes) {
  const Case& c = GetParam();
  testsupport::Sandbox sb;
  sb.write("t.asm", c.source);
  const zlastest::ZlasRun run = zlastest::run_zlas(sb, {"--z80", "t.asm"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(classictest::hex(linked_image(sb, c.bytes.size())), classictest::hex(c.bytes));
}

// The option names the family the text would not show, or overrides it.
TEST(StyleOption, NamesTheFamily) {
  struct Row {
    std::vector<std::string> args;
    const char* source;
    Bytes bytes;
  };
  const Row rows[] = {
      {{"--style", "relocating"}, "\tORG 100H\n\tDB 1 ; ! DB 7\n", {1}},
      {{"--style", "system"}, "\tDB 1 ; ! DB 7\n", {1, 7}},
      {{"--z80", "--style", "zilog"}, "\t.Z80\n\tLD A,$1B\n", {0x3E, 0x1B}},
      {{"--z80", "--style", "relocating"}, "\tDB 'A\\r'\n", {'A', '\\', 'r'}},
  };
  for (const Row& r : rows) {
    testsupport::Sandbox sb;
    sb.write("t.asm", r.source);
    std::vector<std::string> args = r.args;
    args.push_back("t.asm");
    const zlastest::ZlasRun run = zlastest::run_zlas(sb, args);
    ASSERT_EQ(run.status, 0) << r.source << run.err;
    EXPECT_EQ(classictest::hex(linked_image(sb, r.bytes.size())), classictest::hex(r.bytes)) << r.source;
  }
  testsupport::Sandbox sb;
  sb.write("t.asm", "\tNOP\n");
  const zlastest::ZlasRun run = zlastest::run_zlas(sb, {"--style", "mac", "t.asm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("--style needs system, relocating or zilog, not mac"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Zilog, ZilogFamily, testing::ValuesIn(kZilog), case_name);

// Text files as CP/M left them: Ctrl-Z and padding after END, bit 7 set by
// word processors outside strings, control bytes in comments.
struct TextCase {
  const char* name;
  Bytes file;
  Bytes bytes;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
class TextFiles : public testing::TestWithParam<TextCase> {};

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_P(TextFiles, ReadAsTheClassicAssemblersDid) {
  const TextCase& c = GetParam();
  testsupport::Sandbox sb;
  sb.write("t.asm", c.file);
  const zlastest::ZlasRun run = zlastest::run_zlas(sb, {"t.asm"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(classictest::hex(linked_image(sb, c.bytes.size())), classictest::hex(c.bytes));
}

const TextCase kText[] = {
    {"NulsAfterEnd", text("\tORG 100H\n\tDB 1\n\tEND\n") + Bytes(20, 0), {1}},
    {"CtrlZAndPadding", text("\tORG 100H\n\tDB 2\n\tEND\n") + Bytes{0x1A} + Bytes(30, 0x1A), {2}},
    {"GarbageAfterEnd", text("\tORG 100H\n\tDB 3\n\tEND\n") + Bytes{0x01, 0x02, 0x80, 0xFF, '\n'}, {3}},
    {"ControlByteInComment", text("\tORG 100H\n\tDB 4\t; a ") + Bytes{0x07, 0x01} + text(" bell\n"), {4}},
    {"HighBitOutsideStrings",
     Bytes{'\t', 'M', 'V', 0xC9, '\t', 'A', ',', 0xB1, '\n', '\t', 'D', 'B', ' ', '\'', 'a', 0xE9, '\'', '\n'},
     {0x3E, 1, 'a', 0xE9}},
    {"NulPaddingWithoutEnd", text("\tORG 100H\n\tDB 5\n") + Bytes(100, 0), {5}},
};

INSTANTIATE_TEST_SUITE_P(Classic, TextFiles, testing::ValuesIn(kText),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// What no family gives other bytes for: an error at the construct.
struct Refused {
  const char* name;
  Bytes file;
  std::vector<std::string> args;
  const char* message;
};
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }
class Refusals : public testing::TestWithParam<Refused> {};

TEST_P(Refusals, NameTheConstruct) {
  const Refused& c = GetParam();
  testsupport::Sandbox sb;
  sb.write("t.asm", c.file);
  std::vector<std::string> args = c.args;
  args.push_back("t.asm");
  const zlastest::ZlasRun run = zlastest::run_zlas(sb, args);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(("\n" + run.err).find("\n" + std::string(c.message) + "\n"), std::string::npos) << run.err;
}

const Refused kRefused[] = {
    {"ControlByteInAStatement",
     text("\tDB 1\n\tDB ") + Bytes{0x01} + text("2\n"),
     {},
     "t.asm:2:5: error: control character 01h in the source"},
    {"ControlByteInAMacroBody",
     text("M\tMACRO\n\tDB ") + Bytes{0x02} + text("1\n\tENDM\n\tM\n"),
     {},
     "t.asm:2:5: error: control character 02h in the source"},
    {"EscapeOutsideZilogFamily",
     text("\tCSEG\n\tMVI A,'\\r'\n"),
     {},
     "t.asm:2:8: error: value 23666 does not fit in a byte"},
    {"IfChangingTheLayout",
     text("\tORG 100H\n\tIF LATER LT 104H\n\tDS 10\n\tENDIF\nLATER:\tNOP\n"),
     {},
     "t.asm:5:1: error: phase error: LATER is 010A, was 0100 in the first pass"},
    {"RegisterForAPairOutsideTheSystemFamily",
     text("\tCSEG\n\tPUSH A\n"),
     {},
     "t.asm:2:2: error: PUSH operand 1 must be a register pair (B, D, H or PSW), not 'A'"},
    {"StatementStartedInACommentIsNamed",
     text("\tORG 100H\n\tNOP\t; upper case! That\n"),
     {},
     "t.asm:2:18: note: this '!' in a comment starts a statement, as in the 8080 system assemblers (--style "
     "relocating reads it as comment)"},
    {"EquTwiceWithAnotherValue",
     text("X\tEQU 5\nX\tEQU 6\n"),
     {},
     "t.asm:2:1: error: 'X' is already defined (at line 1)"},
    {"UnknownEscape", text("\tLD A,'\\q'\n"), {"--z80"}, "t.asm:1:8: error: unknown escape '\\q' in a string"},
    {"EscapedQuote", text("\tDB \"a\\\"b\"\n"), {"--z80"}, "t.asm:1:7: error: unknown escape '\\\"' in a string"},
};

// Absolute heads between relocatable code, as a threaded-code dictionary
// lays them out: one error, the module's, and none for the bytes that
// land on each other.
TEST(Refusals, InterleavedAbsoluteAndRelocatableCodeIsOneError) {
  testsupport::Sandbox sb;
  sb.write("t.asm", "\tCSEG\n\tNOP\n\tASEG\n\tORG 0\n\tDB 1\n\tCSEG\n\tNOP\n\tASEG\n\tDB 2\n");
  const zlastest::ZlasRun run = zlastest::run_zlas(sb, {"t.asm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "t.asm: error: this module has both absolute code (ASEG) and relocatable code (CSEG), but an object "
            "module holds one code segment: put them in separate modules\n");
}

INSTANTIATE_TEST_SUITE_P(Classic, Refusals, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

}  // namespace
