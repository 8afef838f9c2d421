// The standard syntax's directive table: a word's directive in any letter
// case, and the lengths of each directive's spellings.
#include <gtest/gtest.h>

#include <cstdint>

#include "asm/directives.h"

namespace {

using zlas::Directive;

TEST(Directives, AreFoundInAnyLetterCase) {
  EXPECT_EQ(zlas::find_directive("equ"), Directive::Equ);
  EXPECT_EQ(zlas::find_directive("DefL"), Directive::Set);
  EXPECT_EQ(zlas::find_directive(".radix"), Directive::Radix);
  EXPECT_EQ(zlas::find_directive("EXTERNAL"), Directive::Extrn);
  EXPECT_EQ(zlas::find_directive("EQUS"), Directive::None);
  EXPECT_EQ(zlas::find_directive("EXTERNALS"), Directive::None);
  EXPECT_EQ(zlas::find_directive(""), Directive::None);
}

TEST(Directives, SpellingLengthsHoldABitForEachLength) {
  EXPECT_EQ(zlas::spelling_lengths(Directive::Equ), uint32_t{1} << 3);                         // EQU
  EXPECT_EQ(zlas::spelling_lengths(Directive::Set), (uint32_t{1} << 3) | (uint32_t{1} << 4));  // SET DEFL ASET
  EXPECT_EQ(zlas::spelling_lengths(Directive::Macro), uint32_t{1} << 5);                       // MACRO
  EXPECT_EQ(zlas::spelling_lengths(Directive::Db), (uint32_t{1} << 2) | (uint32_t{1} << 4));   // DB DEFB DEFM BYTE
  EXPECT_EQ(zlas::spelling_lengths(Directive::Extrn), (uint32_t{1} << 3) | (uint32_t{1} << 5) | (uint32_t{1} << 8));
  EXPECT_EQ(zlas::spelling_lengths(Directive::None), 0u);
}

}  // namespace
