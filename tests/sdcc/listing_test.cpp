// The listing of SDCC's assembly: each line with the address its area puts
// it at in the module and the bytes it made, marked where the linker
// finishes them; then the symbols with their areas and stored names.
#include <gtest/gtest.h>

#include "tests/asm/zlas_run.h"

namespace {

TEST(AsxxxxListing, LinesWithTheirAddressesAndBytesThenTheSymbols) {
  testsupport::Sandbox sb;
  sb.write("l.s",
           "\t.module m\n; a comment\n\t.area _DATA\n_v::\t.ds 2\n\t.area _CODE\n_f::\n\tld hl,#0x1234\n"
           "\tld (_v),hl\n\tcall ___sdcc_call_hl\n00101$:\n\tjr 00101$\n\t.area _GSINIT\n\tld a,#<(_f)\n");
  const zlastest::ZlasRun r = zlastest::run_zlas(sb, {"-l", "l.s"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(sb.exists("l.o"));
  const std::string listing = testsupport::to_string(sb.read("l.lst"));
  const std::string lines =
      "1                                      .module m\n"
      "2                              ; a comment\n"
      "3                                      .area _DATA\n"
      "4                              _v::    .ds 2\n"
      "5                                      .area _CODE\n"
      "6                              _f::\n"
      "7      0000'  21 1234                  ld hl,#0x1234\n"
      "8      0003'  22 0000_                 ld (_v),hl\n"
      "9      0006'  CD 0000*                 call ___sdcc_call_hl\n"
      "10                             00101$:\n"
      "11     0009'  18 FE                    jr 00101$\n"
      "12                                     .area _GSINIT\n"
      "13     000B'  3E 00#                   ld a,#<(_f)\n";
  EXPECT_NE(listing.find(lines), std::string::npos) << listing;
  const std::string symbols =
      "___sdcc_call_hl  0000*  external, stored as sd~gvnvv\n"
      "_f               0000'  _CODE, public\n"
      "_v               0000_  _DATA, public\n"
      "\n"
      "0 errors, 0 warnings\n";
  EXPECT_NE(listing.find(symbols), std::string::npos) << listing;
}

// A listing is written after errors too, with each message under its line;
// the object module is not.
TEST(AsxxxxListing, MessagesStandUnderTheirLines) {
  testsupport::Sandbox sb;
  sb.write("e.s", "\t.module e\n\tld a,5\n\tnop\n");
  const zlastest::ZlasRun r = zlastest::run_zlas(sb, {"-l", "e.s"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(sb.exists("e.o"));
  const std::string listing = testsupport::to_string(sb.read("e.lst"));
  EXPECT_NE(listing.find("2                                      ld a,5\n"
                         "***** e.s:2:2: error: the value '5' is written #5 in SDCC assembly\n"
                         "3      0000'  00                       nop\n"),
            std::string::npos)
      << listing;
}

}  // namespace
