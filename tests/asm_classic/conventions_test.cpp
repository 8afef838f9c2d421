// The conventions of the classic macro assemblers, one row each: a source
// written as their users wrote it, and the bytes it must give once assembled
// and linked with its code at 100h. A row with a second source links both
// modules, the second behind the first.
#include <gtest/gtest.h>

#include <string>

#include "tests/asm_classic/classic_build.h"

namespace {

using testsupport::Bytes;

// The length of bytes matters as much as its content, since it tells the test where padding may
// begin. Zeros that belong to the program must therefore be listed, even at the end of a row.
struct Convention {
  const char* name;
  const char* source;
  Bytes bytes;
  // The test looks at the first character to see whether there is a second module, so this must be
  // an empty string and not a null pointer when there is none.
  const char* other = "";  // a second module, when the row needs one
};

// GoogleTest finds this overload by argument-dependent lookup and shows the row's name in its
// reports; without it the struct would be printed as raw bytes.
void PrintTo(const Convention& c, std::ostream* os) { *os << c.name; }

class Conventions : public testing::TestWithParam<Convention> {};

// Builds one row in a sandbox of its own, so that files left by one row cannot reach another, and
// compares hex text so that a mismatch shows both byte sequences in readable form.
TEST_P(Conventions, GiveThePublishedBytes) {
  const Convention& c = GetParam();
  testsupport::Sandbox sb;
  // Written for every row, though only the rows with MACLIB or INCLUDE read it. Those rows name it
  // in upper case (DEFS, DEFS.LIB) while the file is in lower case, so on a case-sensitive file
  // system they also need the assembler to find it in spite of the case.
  sb.write("defs.lib", "SETA\tMACRO V\n\tMVI A,V\n\tENDM\nLIBVAL\tEQU 21H\n");
  std::vector<std::pair<std::string, std::string>> sources{{"t.asm", c.source}};
  if (*c.other) sources.emplace_back("other.asm", c.other);
  const classictest::Build b = classictest::build_program(sb, sources);
  // Fatal, because the image is empty when the link was not made and a comparison of bytes would
  // only hide the messages that tell why.
  ASSERT_TRUE(b.linked) << b.messages;
  // Surplus zeros are dropped up to the expected length; a surplus non-zero byte keeps the whole
  // image and so makes the row fail.
  EXPECT_EQ(classictest::hex(classictest::without_padding(b.image, c.bytes.size())), classictest::hex(c.bytes))
      << b.messages;
  // A message with the word "error" fails the row even when the tools returned success and the
  // bytes agree. Warnings are let through here.
  EXPECT_EQ(b.messages.find("error"), std::string::npos) << b.messages;
}

// Addresses in the expected bytes count from 0100H and stand low byte first. In HashesMarkExternal
// the first module has 3 bytes of JMP and 2 of DW, so DONE in the second module lands at 0105H:
// the jump holds 05 01 and DONE##+1 gives 06 01. In DoubleColonMakesPublic, ENTRY follows one NOP
// and is therefore 0101H.
const Convention kStatements[] = {
    {"LabelInColumnOneWithoutColon", "START\tMVI A,1\n\tJMP START\n", {0x3E, 1, 0xC3, 0x00, 0x01}},
    {"LabelWithColonAfterBlanks", "   LOOP: DCR B\n\tJNZ LOOP\n", {0x05, 0xC2, 0x00, 0x01}},
    {"DoubleColonMakesPublic", "\tNOP\nENTRY::\tRET\n", {0x00, 0xC9, 0xC3, 0x01, 0x01}, "\tEXTRN ENTRY\n\tJMP ENTRY\n"},
    {"HashesMarkExternal", "\tJMP DONE##\n\tDW DONE##+1\n", {0xC3, 0x05, 0x01, 0x06, 0x01, 0xC9}, "DONE::\tRET\n"},
    {"BangSeparatesStatements", "\tMVI A,1 ! MVI B,2 !INR A\n", {0x3E, 1, 0x06, 2, 0x3C}},
    {"BangInsideStringIsText", "\tDB 'a!b' ! DB 1 ; ! comment\n", {'a', '!', 'b', 1}},
    {"MacroCallAmongStatementsExpandsInPlace", "M\tMACRO\n\tDB 1\n\tENDM\n\tM ! DB 2 ! M ! DB 3\n", {1, 2, 1, 3}},
    {"RepeatOnOneLine", "\tREPT 2 ! DB 4 ! ENDM ! DB 5\n", {4, 4, 5}},
    {"LabelBeforeBang", "X\tEQU 5 ! Y EQU X+1\n\tDB X,Y\n", {5, 6}},
    {"DoubleSemicolonCommentInMacro", "M\tMACRO\n\tDB 1 ;; kept out of the expansion\n\tENDM\n\tM\n", {1}},
    {"CommentBlock", "\t.COMMENT *\n\tDB 9 is only a comment\n  and so is this *\n\tDB 1\n", {1}},
    {"CommentBlockOnOneLine", "\t.COMMENT # DB 9 # \n\tDB 2\n", {2}},
    {"CaseInsensitive", "Lab:\tmvi a,'a'\n\tJmp LAB\n\tdb lab-LAB\n", {0x3E, 'a', 0xC3, 0x00, 0x01, 0}},
    {"TabsAndBlanksAnywhere", "\tMVI\tA ,\t1\nX:\tDB\t1 , 2\n\t  DW\tX\t\n", {0x3E, 1, 1, 2, 0x02, 0x01}},
    {"StarCommentLine", "* a comment in column one\n\tDB 3\n", {3}},
};

// A suffix counts before the radix where the two can be told apart: under .RADIX 2, 0FH is still
// 15. Under .RADIX 16 a final B or D is a digit, so 1B gives 1BH and not binary 1. In a
// two-character constant the first character is the high byte, which puts 'AB' into memory as 42
// 41. DC sets bit 7 of the last character alone, so 'K' (4BH) becomes CBH.
const Convention kNumbers[] = {
    {"Suffixes", "\tDB 1010B, 17O, 17Q, 99D, 0FFH, 0ffh, 99\n", {10, 15, 15, 99, 0xFF, 0xFF, 99}},
    {"RadixChangesTheDefault",
     "\t.RADIX 16\n\tDB 10, 0FF\n\t.RADIX 2\n\tDB 101, 0FH\n\t.RADIX 8\n\tDB 17, 10D\n",
     {0x10, 0xFF, 5, 0x0F, 15, 10}},
    {"RadixSixteenTakesBAndDAsDigits", "\t.RADIX 16\n\tDW 1B, 1D, 10H\n", {0x1B, 0, 0x1D, 0, 0x10, 0}},
    {"DollarInsideNumber",
     "\tLXI H,0FF$FFH\n\tDB 1$0$1B\n\tDW 1$000, 0$100H\n",
     {0x21, 0xFF, 0xFF, 5, 0xE8, 0x03, 0x00, 0x01}},
    {"StringsInEitherQuoteWithQuoteDoubled",
     "\tDB 'it''s', \"say \"\"hi\"\"\", 'a\"b', \"a'b\"\n",
     {'i', 't', '\'', 's', 's', 'a', 'y', ' ', '"', 'h', 'i', '"', 'a', '"', 'b', 'a', '\'', 'b'}},
    {"TwoCharacterConstants",
     "\tLXI H,'AB'\n\tDW 'AB', 'C'\n\tMVI A,'Z'-'A'\n",
     {0x21, 'B', 'A', 'B', 'A', 'C', 0, 0x3E, 25}},
    {"DcSetsTheTopBitOfTheLast", "\tDC 'OK'\n\tDC \"A\"\n", {'O', 'K' | 0x80, 'A' | 0x80}},
    {"StringAmongValues", "\tDB 'AB',0DH,0AH,'$'\n", {'A', 'B', 0x0D, 0x0A, '$'}},
};

// The precedence row has values that change if an operator binds differently. HIGH 1234H+1 is
// 12H+1 = 13H, as HIGH applies before the sum; 1 SHL 2+1 is (1 SHL 2)+1 = 5 and not 8; 1 OR 2 AND
// 0 is 1 OR (2 AND 0) = 1. In the TYPE row a label plus a constant keeps the type of its segment
// (21H), and an EQU of a number has the type of a plain number (20H).
const Convention kOperators[] = {
    {"ComparisonWordsAreAllOnes",
     "\tDW 1 EQ 1, 1 NE 1, 1 LT 2, 2 LE 1, 2 GT 1, 2 GE 3\n",
     {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}},
    {"NulIsTrueForAnEmptyArgument",
     "M\tMACRO X\n\tIF NUL X\n\tDB 0EEH\n\tELSE\n\tDB X\n\tENDIF\n\tENDM\n\tM\n\tM 5\n\tM <>\n",
     {0xEE, 5, 0xEE}},
    {"TypeGivesModeDefinedAndExternal",
     "\tDSEG\nDV:\tDS 1\n\tCSEG\nCL:\tDB TYPE CL, TYPE DV, TYPE 5, TYPE (CL+1), TYPE EX##\nAB\tEQU 3\n\tDB TYPE AB\n",
     {0x21, 0x22, 0x20, 0x21, 0x80, 0x20, 0xC9},
     "EX::\tRET\n"},
    {"PrecedenceAsTheClassicAssemblers",
     "\tDB 1 OR 2 AND 0, NOT 0 AND 0FH, 2+3 EQ 5 AND 1, 10-2-3, HIGH 1234H+1, 1 SHL 2+1, 2*3 MOD 4, -1 AND 7\n",
     {1, 0x0F, 1, 5, 0x13, 5, 2, 7}},
    {"MixedCaseOperatorWords", "\tDB 7 mod 4, 1 Shl 4, high 0abcdh, Low 0ABCDH, 6 and 3\n", {3, 16, 0xAB, 0xCD, 2}},
};

// Data follows the code at the next even address. In AsegCodeWithRelocatableData the LXI fills
// 0100H to 0102H, a zero pads 0103H, and DV is at 0104H. Under .PHASE labels take the phase
// address while the bytes stay in sequence: CODE is 8000H though it is stored at 0103H, and AFTER
// returns to the real count, 0108H. Commons of one name share storage: after two LHLD of 3 bytes,
// BLK starts at 0106H, so V2 is 0108H and W1 in the other module is 0106H, the place of V1.
const Convention kSegments[] = {
    {"AsegOrgGivesAbsoluteCode",
     "\tASEG\n\tORG 100H\nSTART:\tLXI H,MSG\n\tJMP START\nMSG:\tDB 'x'\n",
     {0x21, 0x06, 0x01, 0xC3, 0x00, 0x01, 'x'}},
    {"OrgBeforeAnySegmentIsAbsolute",
     "\tORG 100H\nBDOS\tEQU 5\nS:\tMVI C,9\n\tCALL BDOS\n\tJMP S\n",
     {0x0E, 9, 0xCD, 0x05, 0x00, 0xC3, 0x00, 0x01}},
    {"AsegLabelsAreConstants",
     "\tASEG\n\tORG 100H\nS:\tDB HIGH S, LOW FIN, FIN-S\n\tIF S EQ 100H\n\tDB 1\n\tENDIF\nFIN:\n",
     {0x01, 0x04, 0x04, 1}},
    {"AsegSecondOrgLeavesAGap", "\tASEG\n\tORG 100H\n\tDB 1\n\tORG 104H\n\tDB 2\n", {1, 0, 0, 0, 2}},
    {"AsegAlignmentWithDollar",
     "\tASEG\n\tORG 100H\n\tDB 1\n\tORG ($+0FH) AND 0FFF0H\nT:\tDW T\n",
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x01}},
    {"AsegCodeWithRelocatableData", "\tASEG\n\tORG 100H\n\tLXI H,DV\n\tDSEG\nDV:\tDB 7\n", {0x21, 0x04, 0x01, 0, 7}},
    {"OrgInCsegMovesWithinTheSegment", "\tCSEG\n\tDB 1\n\tORG 4\nLB:\tDW LB\n", {1, 0, 0, 0, 0x04, 0x01}},
    {"OrgInDsegMovesWithinTheSegment",
     "\tDSEG\n\tORG 2\nDV:\tDB 5\n\tCSEG\n\tLXI H,DV\n",
     {0x21, 0x06, 0x01, 0, 0, 0, 5}},
    {"PhaseAssemblesForAnotherAddress",
     "\tLXI H,CODE\n\t.PHASE 8000H\nCODE:\tJMP CODE\nHERE:\tDW $\n\t.DEPHASE\nAFTER:\tDW AFTER, HERE\n",
     {0x21, 0x00, 0x80, 0xC3, 0x00, 0x80, 0x03, 0x80, 0x08, 0x01, 0x03, 0x80}},
    {"PhaseWithRelativeJumps",
     "\t.Z80\n\t.PHASE 0C000H\nLP:\tJR LP\n\tJP LP\n\t.DEPHASE\n\tJR $\n",
     {0x18, 0xFE, 0xC3, 0x00, 0xC0, 0x18, 0xFE}},
    {"PhaseInsideAseg",
     "\tASEG\n\tORG 100H\n\tDB 1\n\t.PHASE 0\nZ:\tDW Z\n\tDW $\n\t.DEPHASE\nB1:\tDW B1\n",
     {1, 0, 0, 0x02, 0x00, 0x05, 0x01}},
    {"BlankCommon", "\tLXI H,CB\n\tCOMMON //\nCB:\tDB 7,8\n", {0x21, 0x04, 0x01, 0, 7, 8}},
    {"ForwardReferenceIntoCommonBesidePublics",
     "\tJMP EX##\nP::\tLHLD V\n\tRET\n\tCOMMON /BLK/\nV:\tDW 1234H\n",
     {0xC3, 0x07, 0x01, 0x2A, 0x08, 0x01, 0xC9, 0xC9, 0x34, 0x12},
     "EX::\tRET\n"},
    {"NamedCommonSharedByTwoModules",
     "\tLHLD V2\n\tCOMMON /BLK/\nV1:\tDW 1111H\nV2:\tDW 2222H\n",
     {0x2A, 0x08, 0x01, 0x2A, 0x06, 0x01, 0x11, 0x11, 0x22, 0x22},
     "\tLHLD W1\n\tCOMMON /BLK/\nW1:\tDS 2\n"},
};

// A percent sign passes the value and not the text: with V = 7, %V*2 arrives as 14, so X&N defines
// X14. Names are matched whole, so '&X&XY' with 1,2 gives "12". LOCAL names are renewed in each
// call: in TwentyLocalNamesInEachCall a call takes 6 bytes, so A1 is 0100H in the first and 0106H
// in the second. In ManyParametersAndLocalNames ten DB bytes put L1 at 010AH, two words after that
// put L11 at 010EH, and the lower-case a gives 1, not the 11 passed for the repeated A.
const Convention kMacros[] = {
    {"AngleBracketArguments",
     "M\tMACRO A,B\n\tDB A\n\tDB B\n\tENDM\n\tM <1,2>,3\n\tM <'a,b'>,<0>\n",
     {1, 2, 3, 'a', ',', 'b', 0}},
    {"AngleBracketArgumentWithBracketInString",
     "M\tMACRO A\n\tDB A\n\tENDM\n\tM <' -> ',1>\n\tM <\"a>\",2>\n",
     {' ', '-', '>', ' ', 1, 'a', '>', 2}},
    {"AmpersandConcatenates",
     "M\tMACRO N,R\nL&N:\tINR R\n\tDW L&N\n\tDB '&R&N'\n\tENDM\n\tM 1,A\n",
     {0x3C, 0x00, 0x01, 'A', '1'}},
    {"ParameterThatBeginsAnother", "M\tMACRO X,XY\n\tDB '&X&XY', XY, X\n\tENDM\n\tM 1,2\n", {'1', '2', 2, 1}},
    {"AmpersandOnBothSides", "M\tMACRO X\nL&X&Y:\tDB 1\n\tDW L&X&Y\n\tENDM\n\tM 5\n", {1, 0x00, 0x01}},
    {"ParameterNamesIgnoreCase", "M\tMACRO Val\n\tDB val, VAL, '&vAl'\n\tENDM\n\tM 4\n", {4, 4, '4'}},
    {"PercentPassesTheValue", "V\tEQU 7\nM\tMACRO N\n\tDB N\nX&N\tEQU 1\n\tENDM\n\tM %V*2\n\tDB X14\n", {14, 1}},
    {"LocalLabelsAreUnique",
     "M\tMACRO\n\tLOCAL L\nL:\tJMP L\n\tENDM\n\tM\n\tM\n",
     {0xC3, 0x00, 0x01, 0xC3, 0x03, 0x01}},
    {"LocalNamesOfNestedMacrosApart",
     "INL\tMACRO\n\tLOCAL L\nL:\tDB 1\n\tDW L\n\tENDM\nOUTL\tMACRO\n\tLOCAL L\nL:\tDB 2\n\tINL\n\tDW "
     "L\n\tENDM\n\tOUTL\n",
     {2, 1, 0x01, 0x01, 0x00, 0x01}},
    {"ExitmEndsTheExpansion",
     "M\tMACRO A\n\tDB 1\n\tIF A\n\tEXITM\n\tENDIF\n\tDB 2\n\tENDM\n\tM 1\n\tM 0\n",
     {1, 1, 2}},
    {"RecursionStoppedByExitm",
     "CNT\tMACRO N\n\tIF N EQ 0\n\tEXITM\n\tENDIF\n\tDB N\n\tCNT %N-1\n\tENDM\n\tCNT 3\n",
     {3, 2, 1}},
    {"Rept", "\tREPT 3\n\tNOP\n\tENDM\n\tREPT 0\n\tDB 1\n\tENDM\n", {0, 0, 0}},
    {"Irp", "\tIRP R,<B,C,D>\n\tINR R\n\tENDM\n", {0x04, 0x0C, 0x14}},
    // Blanks around the items and after the list, a parenthesised item, a
    // string, a list in brackets inside the list.
    {"IrpListForms",
     "\tIRP R,< 1 , (2) >  \n\tDB R+0\n\tENDM\n\tIRP R,<'a',3>\n\tDB R\n\tENDM\n\tIRP R,<4,<5,6>>\n\tDB R\n"
     "\tENDM\n",
     {1, 2, 'a', 3, 4, 5, 6}},
    {"Irpc", "\tIRPC C,XYZ\n\tDB '&C'\n\tENDM\n", {'X', 'Y', 'Z'}},
    {"NestedDefinitions", "OUTER\tMACRO N\nINNER\tMACRO\n\tDB N\n\tENDM\n\tENDM\n\tOUTER 7\n\tINNER\n", {7}},
    {"NestedCalls", "IN2\tMACRO V\n\tDB V\n\tENDM\nOUT2\tMACRO V\n\tIN2 V\n\tIN2 %V+1\n\tENDM\n\tOUT2 5\n", {5, 6}},
    {"MacroNameInColumnOneWithoutColon", "PUTC\tMACRO C\n\tMVI E,C\n\tENDM\n\tPUTC 'x'\n", {0x1E, 'x'}},
    {"MacroCalledFromRepeat", "M\tMACRO V\n\tDB V\n\tENDM\nI\tSET 0\n\tREPT 3\nI\tSET I+1\n\tM I\n\tENDM\n", {1, 2, 3}},
    // More parameters and LOCAL names than a macro usually has, a parameter
    // named twice (the first counts), a LOCAL statement after lines that use
    // the names of the first, names written in either case.
    {"ManyParametersAndLocalNames",
     "M\tMACRO A,B,C,D,E,F,G,H,I,J,A\n\tLOCAL L1,L2,L3,L4,L5,L6,L7,L8,L9,L10\nL10:\tDB J,I,H,G,F,E,D,C,B,a\n"
     "l1:\tDW L10,L1\n\tLOCAL L11\nL11:\tDW l11\n\tDB j\n\tENDM\n\tM 1,2,3,4,5,6,7,8,9,10,11\n",
     {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0x00, 0x01, 0x0A, 0x01, 0x0E, 0x01, 10}},
    {"ParameterAndLocalNameInEitherCase",
     "M\tMACRO Val\n\tLOCAL Lbl\nlbl:\tDB val,VAL\n\tDW LBL\n\tENDM\n\tM 3\n",
     {3, 3, 0x00, 0x01}},
    {"TwentyLocalNamesInEachCall",
     "M\tMACRO\n\tLOCAL A1,A2,A3,A4,A5,A6,A7,A8,A9,A10,A11,A12,A13,A14,A15,A16,A17,A18,A19,A20\nA1:\tDB 1\na20:\tDB "
     "2\n\tDW A20,a1\n\tENDM\n\tM\n\tM\n",
     {1, 2, 0x01, 0x01, 0x00, 0x01, 1, 2, 0x07, 0x01, 0x06, 0x01}},
};

// The bytes come from the second pass, which is why IF1 takes its ELSE branch and IF2 is true. A
// skipped block must still have its inner IF and ENDIF paired: in ElseAndNesting the ENDIF of the
// skipped IF 1 may not close the outer IF 0, or the ELSE behind it would lose its partner. IFIDN
// ignores case, so hl matches HL.
const Convention kConditionals[] = {
    {"IfIftIfeIff",
     "\tIF 1\n\tDB 1\n\tENDIF\n\tIFT 0\n\tDB 2\n\tENDIF\n\tIFE 0\n\tDB 3\n\tENDIF\n\tIFF 1\n\tDB 4\n\tENDIF\n",
     {1, 3}},
    {"If1AndIf2", "\tIF1\n\tDB 1\n\tELSE\n\tDB 2\n\tENDIF\n\tIF2\n\tDB 3\n\tENDIF\n", {2, 3}},
    {"IfdefAndIfndef",
     "X\tEQU 1\n\tIFDEF X\n\tDB 1\n\tENDIF\n\tIFNDEF Y\n\tDB 2\n\tENDIF\n\tIFDEF Y\n\tDB 3\n\tENDIF\n",
     {1, 2}},
    {"IfbAndIfnb", "M\tMACRO A\n\tIFB <A>\n\tDB 1\n\tENDIF\n\tIFNB <A>\n\tDB A\n\tENDIF\n\tENDM\n\tM\n\tM 5\n", {1, 5}},
    {"IfidnAndIfdif",
     "M\tMACRO R\n\tIFIDN <R>,<HL>\n\tDB 1\n\tENDIF\n\tIFDIF <R>,<HL>\n\tDB 0\n\tENDIF\n\tENDM\n\tM HL\n\tM hl\n\tM "
     "DE\n",
     {1, 1, 0}},
    {"ElseAndNesting",
     "\tIF 0\n\tDB 1\n\tIF 1\n\tDB 2\n\tENDIF\n\tELSE\n\tIF 0\n\tDB 3\n\tELSE\n\tDB 4\n\tENDIF\n\tENDIF\n",
     {4}},
    {"CondAndEndc", "\tCOND 0\n\tDB 1\n\tENDC\n\tCOND 1\n\tDB 2\n\tENDC\n", {2}},
    {"TrueIsAllOnes", "TRUE\tEQU 0FFFFH\nFALSE\tEQU NOT TRUE\n\tIF TRUE AND NOT FALSE\n\tDB 1\n\tENDIF\n", {1}},
};

// Directives here may act on the listing, the console or the choice of files, but must add no byte
// of their own. In EndWithAStartAddress the image is the two NOPs alone; the start address S
// leaves no trace in it.
const Convention kTheRest[] = {
    {"ListingControlsLeaveTheBytes",
     "\tTITLE A title\n\tSUBTTL A part\n\tPAGE 60\n\tEJECT\n\t.XLIST\n\tDB "
     "1\n\t.LIST\n\t.SFCOND\n\t.LFCOND\n\tPAGE\n\tDB 2\n",
     {1, 2}},
    {"NameInParentheses", "\tNAME('PROG')\n\tDB 1\n", {1}},
    {"Maclib", "\tMACLIB DEFS\n\tSETA LIBVAL\n", {0x3E, 0x21}},
    {"IncludeWithExtension", "\tINCLUDE DEFS.LIB\n\tDB LIBVAL\n", {0x21}},
    {"EndEndsTheSource", "\tDB 1\n\tEND\n\tDB 2\n", {1}},
    {"EndWithAStartAddress", "\tNOP\nS:\tNOP\n\tEND S\n", {0, 0}},
    {"PrintxAssemblesNothing", "\t.PRINTX /building/\n\tDB 1\n", {1}},
};

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within a suite, so the name of a row must keep to that.
std::string case_name(const testing::TestParamInfo<Convention>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Statements, Conventions, testing::ValuesIn(kStatements), case_name);
INSTANTIATE_TEST_SUITE_P(Numbers, Conventions, testing::ValuesIn(kNumbers), case_name);
INSTANTIATE_TEST_SUITE_P(Operators, Conventions, testing::ValuesIn(kOperators), case_name);
INSTANTIATE_TEST_SUITE_P(Segments, Conventions, testing::ValuesIn(kSegments), case_name);
INSTANTIATE_TEST_SUITE_P(Macros, Conventions, testing::ValuesIn(kMacros), case_name);
INSTANTIATE_TEST_SUITE_P(Conditionals, Conventions, testing::ValuesIn(kConditionals), case_name);
INSTANTIATE_TEST_SUITE_P(TheRest, Conventions, testing::ValuesIn(kTheRest), case_name);

}  // namespace
