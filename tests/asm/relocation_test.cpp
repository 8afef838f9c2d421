// What each kind of value becomes in the object module: the module zlas
// writes must equal, byte for byte, the module the builder makes from the
// description of what the source means.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/asm/zlas_run.h"
#include "tools/objbuild/object_builder.h"

namespace {

using objbuild::Module;
namespace op = objbuild::op;

struct Case {
  const char* name;
  const char* source;
  std::function<void(Module&)> expected;  // items and records of module "t"
};

class Relocation : public testing::TestWithParam<Case> {};

TEST_P(Relocation, ModuleIsWhatTheSourceMeans) {
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  const testsupport::Bytes made = zlastest::assemble(sb, GetParam().source, &run);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  Module expected("t");
  GetParam().expected(expected);
  EXPECT_EQ(made, expected.build());
}

const Case kCases[] = {
    {"AbsoluteBytesAndWords", " DB 1,'AB',-1\n DW 1234H\n",
     [](Module& m) {
       m.bytes({1, 'A', 'B', 0xFF, 0x34, 0x12});
     }},
    {"CodeLabelShortForm", "here: DW here+2\n", [](Module& m) { m.word(op::code(2)); }},
    {"CodeLabelPast4096LongForm", " DS 5000\nfar: DW far\n", [](Module& m) { m.gap(5000).word(op::code(5000)); }},
    {"DataLabel", " DSEG\nvar: DB 7\n CSEG\n DW var\n",
     [](Module& m) { m.to_data().bytes({7}).to_code().word(op::data(0)); }},
    {"UdataLabel", " USEG\n DS 2\nu: DS 4\n CSEG\n DW u\n", [](Module& m) { m.word(op::udata(2)).udata_size(6); }},
    {"DifferenceOfLabelsIsAbsolute", "one: NOP\ntwo: DW two-one, one-two\n",
     [](Module& m) {
       m.bytes({0, 1, 0, 0xFF, 0xFF});
     }},
    {"External", " EXTRN x\n DW x\n",
     [](Module& m) {
       m.external("x");
       m.word(op::symbol(0));
     }},
    {"ExternalPlusOffset", " EXTRN x\n DW x+3, x-1\n",
     [](Module& m) {
       m.external("x");
       m.word(op::symbol_plus(0, 3)).word(op::symbol_plus(0, 0xFFFF));
     }},
    {"HighAndLowOfExternal", " EXTRN x\n DB HIGH x, LOW x\n",
     [](Module& m) {
       m.external("x");
       m.byte(op::expr1(op::HIGH, op::symbol(0))).byte(op::expr1(op::LOW, op::symbol(0)));
     }},
    {"DifferenceOfExternals", " EXTRN x,y\n DW x-y\n",
     [](Module& m) {
       m.external("x");
       m.external("y");
       m.word(op::expr(op::SUB, op::symbol(0), op::symbol(1)));
     }},
    {"ExternalTimesTwo", " EXTRN x\n DW x*2\n",
     [](Module& m) {
       m.external("x");
       m.word(op::expr(op::MUL, op::symbol(0), op::constant(2)));
     }},
    {"ExternalByteOperand", " EXTRN x\n MVI A,x\n",
     [](Module& m) {
       m.external("x");
       m.bytes({0x3E}).byte(op::symbol(0));
     }},
    {"ExternalMarkedInPlace", " DW x##\n",
     [](Module& m) {
       m.external("x");
       m.word(op::symbol(0));
     }},
    {"RelativeJumpInSegment", " .Z80\nself: JR self\n JR NZ,$+2\n",
     [](Module& m) {
       m.bytes({0x18, 0xFE, 0x20, 0x00});
     }},
    {"RelativeJumpToOtherSegment", " .Z80\n DSEG\nvar: DB 0\n CSEG\n JR var\n",
     [](Module& m) { m.to_data().bytes({0}).to_code().bytes({0x18}).branch(op::data(0)); }},
    {"RelativeJumpToExternal", " .Z80\n EXTRN x\n DJNZ x\n",
     [](Module& m) {
       m.external("x");
       m.bytes({0x10}).branch(op::symbol(0));
     }},
    {"RelativeJumpToAbsoluteAddress", " .Z80\n JR 100H\n",
     [](Module& m) { m.bytes({0x18}).branch(op::constant(0x100)); }},
    {"PublicSymbolTypesNeverRelative",
     " PUBLIC cl,dl,ul,al\ncl: NOP\n DSEG\n DB 0\ndl: DB 0\n USEG\nul: DS 1\nal EQU 5\n",
     [](Module& m) {
       m.global("cl", objbuild::CODE, 0);
       m.global("dl", objbuild::DATA, 1);
       m.global("ul", objbuild::UDATA, 0);
       m.global("al", objbuild::ABS, 5);
       m.bytes({0}).to_data().bytes({0, 0}).udata_size(1);
     }},
    {"DoubleColonMakesPublic", "go:: RET\n",
     [](Module& m) {
       m.global("go", objbuild::CODE, 0);
       m.bytes({0xC9});
     }},
    {"SizedExternalAndWeak", " EXTRN buf(16)\n WEAK w\nw EQU 7\n",
     [](Module& m) {
       m.external("buf", 16);
       m.global("w", objbuild::WEAK, 7);
     }},
    {"CommonBlock", " COMMON /blk/\nx: DB 1,2\n CSEG\n DW x+1\n",
     [](Module& m) {
       m.global("blk", objbuild::COMMON, 2);
       m.data_at(0).bytes({1, 2}).to_code().word(op::symbol_plus(0, 1));
     }},
    {"EntryPoint", " NOP\ns: RET\n END s\n",
     [](Module& m) {
       m.bytes({0, 0xC9}).entry(op::code(1));
     }},
    {"LocalLabelsStayOut", "loop: JMP loop\n", [](Module& m) { m.bytes({0xC3}).word(op::code(0)); }},
    {"SpellingOfFirstDeclarationKept", " EXTRN _Corg_\n DW _CORG_\n",
     [](Module& m) {
       m.external("_Corg_");
       m.word(op::symbol(0));
     }},
    {"OrgMovesWithinSegment", " CSEG\n ORG 10H\n DB 1\n", [](Module& m) { m.gap(16).bytes({1}); }},
};

INSTANTIATE_TEST_SUITE_P(Values, Relocation, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
