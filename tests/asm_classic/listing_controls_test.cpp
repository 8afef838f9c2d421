// The listing controls of the classic assemblers, honoured in the listing.
#include <gtest/gtest.h>

#include <string>

#include "tests/asm/zlas_run.h"

namespace {

// Counts occurrences, overlapping ones too, because the search goes on one character after the
// last hit: "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ListingControls, ShapeTheListing) {
  testsupport::Sandbox sb;
  zlastest::ZlasRun run;
  // Each control is tested by a marker: HIDDEN lies between .XLIST and .LIST, FALSEPART in a false
  // IF after .SFCOND, SHOWNFALSE in one after .LFCOND. The -l option makes the listing.
  zlastest::assemble(sb,
                     "\tTITLE Table builder\n"
                     "M\tMACRO\n\tDB 1 ;; about the macro only\n\tENDM\n\tM\n"
                     "\t.XLIST\nHIDDEN EQU 1\n\t.LIST\n"
                     "\t.SFCOND\n\tIF 0\nFALSEPART EQU 2\n\tENDIF\n\t.LFCOND\n"
                     "\tIF 0\nSHOWNFALSE EQU 3\n\tENDIF\n"
                     "$-MACRO\n\tM\n$+MACRO\n"
                     "\tEJECT\n\tNOP\n",
                     &run, {"-l"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string listing = testsupport::to_string(sb.read("t.lst"));
  EXPECT_NE(listing.find("Table builder"), std::string::npos) << listing;
  // A double-semicolon comment is dropped when the macro is stored, so the expansion must not
  // repeat it.
  EXPECT_EQ(count(listing, ";; about the macro only"), 1u) << "the definition only:\n" << listing;
  EXPECT_EQ(count(listing, "+ 0000'  01"), 1u) << "one expansion listed:\n" << listing;
  EXPECT_EQ(listing.find("HIDDEN EQU"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("FALSEPART"), std::string::npos) << listing;
  // False blocks are listed again from .LFCOND on, so this line must appear although its EQU is
  // not assembled.
  EXPECT_NE(listing.find("SHOWNFALSE"), std::string::npos) << listing;
  EXPECT_EQ(count(listing, "\f"), 2u) << "EJECT and the symbol table start pages:\n" << listing;
}

}  // namespace
