// The standard syntax's statement parser: for each statement, the label it
// finds and the operation it hands on, with the first operand's token.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "asm/directives.h"
#include "asm/isa.h"
#include "asm/statement.h"
#include "asm/syntax.h"

namespace {

using zlas::Directive;
using zlas::LabelForm;
using zlas::Operation;

// The words in force: the standard directives, one dialect's instructions,
// and a macro named MOVE.
class Words final : public zlas::Vocabulary {
 public:
  explicit Words(zlas::Dialect dialect) : dialect_(dialect) {}
  Directive directive(std::string_view w) const override { return zlas::find_directive(w); }
  // The dialect decides only this answer; directives and macros are the same for both. So the rows
  // with z80 true and false differ in which instruction words parse is offered, which is what lets
  // SET be an instruction in one and a directive in the other.
  bool is_mnemonic(std::string_view w) const override { return zlas::is_mnemonic(dialect_, w); }
  // The comparison is exact, so a macro is found only in capitals, as the rows write it. WORD is
  // here for the row MacroHidesDirective, which expects a MacroCall with Directive::None.
  bool is_macro(std::string_view w) const override { return w == "MOVE" || w == "WORD"; }

 private:
  zlas::Dialect dialect_;
};

// One row of kCases: a line of source and the dialect to parse it in, then what the parsed
// statement must hold.
struct Case {
  const char* name;
  const char* text;
  bool z80;
  // The rows expect Plain for a name before a single colon, in column one or before a word such as
  // = or EQU, Public for :: and External for ##.
  LabelForm label_form;
  const char* label;  // the label's text, "" when none
  // True where the name is what the directive defines, as in "five EQU 5", with or without a
  // colon; false where it only marks a place, as in "x DB 1". In Z80, "v SET 3" gives true but "v
  // SET 3,A" gives false, since the second operand makes it the instruction.
  bool label_names_directive;
  Operation operation;
  // None unless operation is Directive. Different spellings share a value: =, DEFL, Aset and SET
  // are all expected as Set.
  Directive directive;
  // The instruction's word or the macro's name; "" for directives, which are told by the field
  // above.
  const char* mnemonic;
  const char* first_operand;  // the text of the first operand token, "" when none
};

// Runs once for each row of kCases. The row's name becomes the end of the test's name, so it must
// be unique and hold only letters, digits and underscores.
class StatementParse : public testing::TestWithParam<Case> {};

// Takes a row through both steps in the order they need: read splits the text into tokens, then
// parse sorts those tokens into label, operation and operands.
TEST_P(StatementParse, FindsLabelAndOperation) {
  const Case& c = GetParam();
  zlas::Statement s;
  s.text = c.text;
  std::vector<zlas::LexError> errors;
  // A false return or a lexical error ends the row here, as the checks below would then say
  // nothing about the parser. A line with only an indented comment must still return true.
  ASSERT_TRUE(zlas::standard_syntax().read(s, 10, errors));
  ASSERT_TRUE(errors.empty()) << errors[0].message;
  // The vocabulary is a temporary that ends with this statement, so parse may use it only during
  // the call.
  zlas::standard_syntax().parse(s, Words(c.z80 ? zlas::Dialect::Z80 : zlas::Dialect::I8080));
  EXPECT_EQ(s.label_form, c.label_form);
  EXPECT_EQ(s.has_label() ? std::string(s.label_token().text) : "", c.label);
  EXPECT_EQ(s.label_names_directive, c.label_names_directive);
  EXPECT_EQ(s.operation, c.operation);
  EXPECT_EQ(s.directive, c.directive);
  EXPECT_EQ(s.mnemonic, c.mnemonic);
  // The index is checked against the size before the token is looked at. An operation without
  // operands, such as "start NOP", may leave the index on the End token, which counts as no
  // operand.
  const bool has_operand = s.operation != Operation::None && s.operands < s.tokens.size() &&
                           s.tokens[s.operands].kind != zlas::TokenKind::End;
  EXPECT_EQ(has_operand ? std::string(s.tokens[s.operands].text) : "", c.first_operand);
}

// clang-format off
const Case kCases[] = {
    {"Empty",              "   ; only a comment",  false, LabelForm::None,     "",    false, Operation::None,        Directive::None,  "",     ""},
    {"Instruction",        " MVI A,1",             false, LabelForm::None,     "",    false, Operation::Instruction, Directive::None,  "MVI",  "A"},
    {"LabelWithColon",     "loop: DCR B",          false, LabelForm::Plain,    "loop", false, Operation::Instruction, Directive::None, "DCR",  "B"},
    {"LabelInColumnOne",   "start NOP",            false, LabelForm::Plain,    "start", false, Operation::Instruction, Directive::None, "NOP", ""},
    {"KeywordInColumnOne", "NOP",                  false, LabelForm::None,     "",    false, Operation::Instruction, Directive::None,  "NOP",  ""},
    {"PublicLabel",        "entry:: RET",          false, LabelForm::Public,   "entry", false, Operation::Instruction, Directive::None, "RET", ""},
    {"MarkedExternal",     "ext## NOP",            false, LabelForm::External, "ext", false, Operation::Instruction, Directive::None,  "NOP",  ""},
    {"LabelOnly",          "here:",                false, LabelForm::Plain,    "here", false, Operation::None,       Directive::None,  "",     ""},
    {"NameEqu",            "five EQU 5",           false, LabelForm::Plain,    "five", true, Operation::Directive,   Directive::Equ,   "",     "5"},
    {"NameIsSign",         " z = 3",               false, LabelForm::Plain,    "z",   true,  Operation::Directive,   Directive::Set,   "",     "3"},
    {"LabelColonEqu",      "five: EQU 5",          false, LabelForm::Plain,    "five", true, Operation::Directive,   Directive::Equ,   "",     "5"},
    {"NameMacro",          "m MACRO x,y",          false, LabelForm::Plain,    "m",   true,  Operation::Directive,   Directive::Macro, "",     "x"},
    {"NameMacroLowerCase", "m macro x",            false, LabelForm::Plain,    "m",   true,  Operation::Directive,   Directive::Macro, "",     "x"},
    {"NameDefl",           "v DEFL 2",             false, LabelForm::Plain,    "v",   true,  Operation::Directive,   Directive::Set,   "",     "2"},
    {"NameAset",           "v Aset 2",             false, LabelForm::Plain,    "v",   true,  Operation::Directive,   Directive::Set,   "",     "2"},
    {"NameThenDataWord",   "x DB 1",               false, LabelForm::Plain,    "x",   false, Operation::Directive,   Directive::Db,    "",     "1"},
    {"NameThenLongWord",   "x EXTERNAL y",         false, LabelForm::Plain,    "x",   false, Operation::Directive,   Directive::Extrn, "",     "y"},
    {"Directive",          " DW 1,2",              false, LabelForm::None,     "",    false, Operation::Directive,   Directive::Dw,    "",     "1"},
    {"DirectiveAfterLabel", "tab: DB 1",           false, LabelForm::Plain,    "tab", false, Operation::Directive,   Directive::Db,    "",     "1"},
    {"MacroCall",          " MOVE 1,2",            false, LabelForm::None,     "",    false, Operation::MacroCall,   Directive::None,  "MOVE", "1"},
    {"MacroHidesDirective", " WORD 1",             false, LabelForm::None,     "",    false, Operation::MacroCall,   Directive::None,  "WORD", "1"},
    {"Z80SetInstruction",  " SET 3,A",             true,  LabelForm::None,     "",    false, Operation::Instruction, Directive::None,  "SET",  "3"},
    {"Z80SetAfterName",    "v SET 3,A",            true,  LabelForm::Plain,    "v",   false, Operation::Instruction, Directive::None,  "SET",  "3"},
    {"Z80SetAfterColon",   "w: SET 3,A",           true,  LabelForm::Plain,    "w",   false, Operation::Instruction, Directive::None,  "SET",  "3"},
    {"Z80SetVariable",     "v SET 3",              true,  LabelForm::Plain,    "v",   true,  Operation::Directive,   Directive::Set,   "",     "3"},
    {"SetIn8080",          "v SET 3",              false, LabelForm::Plain,    "v",   true,  Operation::Directive,   Directive::Set,   "",     "3"},
    {"NotAWord",           " 5",                   false, LabelForm::None,     "",    false, Operation::NotAName,    Directive::None,  "",     ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Standard, StatementParse, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The line gives no statement to parse, so read returns false, but it still leaves the closing End
// token in place.
TEST(StatementRead, StarInColumnOneIsAComment) {
  zlas::Statement s;
  s.text = "* a comment line";
  std::vector<zlas::LexError> errors;
  EXPECT_FALSE(zlas::standard_syntax().read(s, 10, errors));
  ASSERT_EQ(s.tokens.size(), 1u);
  EXPECT_EQ(s.tokens[0].kind, zlas::TokenKind::End);
}

// The radix in force must not be ten here, or the test could not tell a fixed decimal reading from
// one in the current radix.
TEST(StatementRead, RadixIsWrittenInDecimal) {
  zlas::Statement s;
  s.text = " .RADIX 16";
  std::vector<zlas::LexError> errors;
  ASSERT_TRUE(zlas::standard_syntax().read(s, 2, errors));  // in radix 2, "16" is no number
  EXPECT_TRUE(errors.empty());
  // Token 0 is the directive's word and token 1 its operand, already converted to a number.
  EXPECT_EQ(s.tokens[1].value, 16u);
}

}  // namespace
