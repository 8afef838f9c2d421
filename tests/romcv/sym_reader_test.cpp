// Reading the linker's listing for the four bounds, and the base check of
// the image's start-up jump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/romcv/fixture.h"

namespace romcv_test {
namespace {

// The four addresses in the order `summary()` and `linker_listing()` take them. The ends are
// exclusive: code from 0x103 to 0x108 is five bytes. A bound that the listing never gives is
// expected as 0.
struct Bounds {
  // The cases fill these by position, so reordering the fields would silently swap the expected
  // values.
  uint16_t corg, cend, dorg, dend;
};

struct ListingCase {
  // Becomes the suffix of the gtest name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  const char* name;
  // Written to prog.sym byte for byte. A string literal converted to this type ends at its first
  // NUL, so a listing that contains one has to be put together in code.
  std::string listing;
  Bounds bounds;
};

class Listing : public ::testing::TestWithParam<ListingCase> {};

// The bounds a listing gives show in the summary line, before anything is
// checked or converted.
TEST_P(Listing, GivesTheBounds) {
  const ListingCase& c = GetParam();
  Sandbox sb;
  // The image is the same in every case and only has to be there. Many of the listings leave the
  // code origin at 0, below the default base, so the run may well fail after the summary; the exit
  // status is therefore not checked.
  sb.write("prog.com", prog_image());
  sb.write("prog.sym", c.listing);
  RunResult r = sb.run_romcv({"prog.com"});
  const Bounds& b = c.bounds;
  EXPECT_EQ(first_line(r.output), summary(0x100, b.corg, b.cend, b.dorg, b.dend));
}

// Appending the NUL as a single char keeps it in the string. 0xDF is '_' (0x5F) with the top bit
// set, so once the NUL is dropped and the bytes are cut to 7 bits the line reads "0103 _Corg_".
std::string nul_in_value() { return std::string("01") + '\0' + "03 _Corg\xDF\r\n"; }

// An end of 0 counts as not yet known: ZeroEndReadToTheEnd therefore reads on to its last line,
// where 0200 replaces the 0103 found first. In LongLineLaterPiece the first 19 characters are
// "0001 " and fourteen x's, so the next piece starts at 0150 and is taken as a line of its own.
// The Ctrl-Z literal is split in two because a hex escape would otherwise swallow the digits 0110
// that follow it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Listing,
    ::testing::Values(
        ListingCase{"WrittenByTheLinker", kProgListing + sym_line(0x150, "main"), {0x103, 0x110, 0x110, 0x118}},
        ListingCase{"WithOtherSymbols",
                    sym_line(0x7F00, "STKTOP") + sym_line(0x103, "_Corg_") + sym_line(0x103, "main") +
                        sym_line(0x1A0, "_Cend_") + sym_line(0x1A0, "_Dorg_") + sym_line(0x1A0, "buf") +
                        sym_line(0x2B4, "_Dend_"),
                    {0x103, 0x1A0, 0x1A0, 0x2B4}},
        // Reading stops at the line after the one that made both ends known,
        // whatever that line says.
        ListingCase{
            "StopsAfterBothEnds", "0118 _Dend_\r\n0110 _Cend_\r\n0103 _Corg_\r\n0110 _Dorg_\r\n", {0, 0x110, 0, 0x118}},
        ListingCase{"ZeroEndReadToTheEnd",
                    "0103 _Corg_\r\n0000 _Cend_\r\n0110 _Dorg_\r\n0118 _Dend_\r\n0200 _Corg_\r\n",
                    {0x200, 0, 0x110, 0x118}},
        ListingCase{"LowerCaseDigits",
                    "01ab _Corg_\r\n0aBc _Cend_\r\n0fff _Dorg_\r\n1000 _Dend_\r\n",
                    {0x1ab, 0xabc, 0xfff, 0x1000}},
        ListingCase{"NearMissNames",
                    "0103 _corg_\r\n0103 _CORG_\r\n0103 _Corg\r\n0103 Corg_\r\n0103 __Corg_\r\n0110 _Cend_\r\n",
                    {0, 0x110, 0, 0}},
        ListingCase{"NameWithoutValue", "0110 _Dorg_\r\n \t_Dorg_\r\n", {0, 0, 0, 0}},
        ListingCase{"NameAloneIsTheFirstWord", "_Corg_\r\n", {0, 0, 0, 0}},
        ListingCase{"ValueAfterWhiteSpaceIsTheName", " 0150 _Corg_\r\n", {0, 0, 0, 0}},
        ListingCase{"TabsAndBlanks", "0103\t_Corg_\r\n0110   _Cend_ \r\n", {0x103, 0x110, 0, 0}},
        ListingCase{"LastFourDigitsCount", "12345 _Corg_\r\n", {0x2345, 0, 0, 0}},
        ListingCase{"ValueEndsAtNonDigit", "01g3 _Corg_\r\n", {0x1, 0, 0, 0}},
        ListingCase{"LongSecondWordMatchesNothing", "0103 _Corg_extra\r\n", {0, 0, 0, 0}},
        // Lines are read 19 characters at a time; each piece counts as a line.
        ListingCase{"LongLineFirstPiece", "0103 _Corg_ comment that runs on\r\n", {0x103, 0, 0, 0}},
        ListingCase{"LongLineLaterPiece", "0001 xxxxxxxxxxxxxx0150 _Dorg_\r\n", {0, 0, 0x150, 0}},
        ListingCase{"NewlineOnly", "0103 _Corg_\n0110 _Cend_\n", {0x103, 0x110, 0, 0}},
        ListingCase{"LastLineWithoutLineEnd", "0103 _Corg_\r\n0118 _Dend_", {0x103, 0, 0, 0x118}},
        ListingCase{"CtrlZEndsTheInput",
                    "0103 _Corg_\r\n\x1A"
                    "0110 _Cend_\r\n",
                    {0x103, 0, 0, 0}},
        ListingCase{"NulDroppedAndSevenBits", nul_in_value(), {0x103, 0, 0, 0}},
        ListingCase{"Empty", "", {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Several listings: option t reads at once, the default listing is read
// only when no code end is known after all arguments.
TEST(SeveralListings, AddUpUntilBothEndsAreKnown) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // An absent prog.sym in a case with status 0 also shows that the run got by without opening
    // the default listing.
    std::string first, second, prog_sym;  // empty: file absent
    std::string output;
    int status;
  };
  // The two blanks after the colon belong to the message; the output is compared exactly.
  const std::string missing_second = "romcv:  can't open symbol table file, second.sym\n";
  // In LaterListingOverwrites the first file gives corg 0x200 and cend 0x110 but no dend, so the
  // second is still read: it replaces corg with 0x103 and adds the data bounds. Once both ends are
  // known, a further listing is opened but its values are ignored, which is why a missing one
  // still ends the run with status 1.
  for (const Case& c : {
           Case{"TListingWithCodeEndSkipsTheDefault",
                {"-tfirst.sym", "prog.com"},
                kProgListing,
                "",
                "",
                kProgSummary,
                0},
           Case{"DefaultAddsWhatTListingLacks",
                {"-tfirst.sym", "prog.com"},
                "0110 _Dorg_\r\n0118 _Dend_\r\n",
                "",
                "0103 _Corg_\r\n0110 _Cend_\r\n",
                kProgSummary,
                0},
           Case{"LaterListingOverwrites",
                {"prog.com", "-tfirst.sym", "-tsecond.sym"},
                "0200 _Corg_\r\n0110 _Cend_\r\n",
                "0103 _Corg_\r\n0110 _Dorg_\r\n0118 _Dend_\r\n",
                "",
                kProgSummary,
                0},
           Case{"ListingAfterBothEndsChangesNothing",
                {"-tfirst.sym", "-tsecond.sym", "prog.com"},
                kProgListing,
                linker_listing(0x203, 0x210, 0x210, 0x218),
                "",
                kProgSummary,
                0},
           Case{"ListingAfterBothEndsMustExist",
                {"-tfirst.sym", "-tsecond.sym", "prog.com"},
                kProgListing,
                "",
                "",
                missing_second,
                1},
       }) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, so that no listing or prog.hex of an earlier case can stand
    // in for an absent one.
    Sandbox sb;
    sb.write("prog.com", prog_image());
    if (!c.first.empty()) sb.write("first.sym", c.first);
    if (!c.second.empty()) sb.write("second.sym", c.second);
    if (!c.prog_sym.empty()) sb.write("prog.sym", c.prog_sym);
    RunResult r = sb.run_romcv(c.args);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.status, c.status);
    // The successful cases all arrive at the same four bounds by different routes, so one expected
    // file serves them all.
    if (c.status == 0) {
      EXPECT_EQ(testsupport::to_string(sb.read("prog.hex")), kProgHex);
    }
  }
}

struct BaseCase {
  const char* name;
  std::vector<std::string> options;
  Bounds bounds;
  Bytes image;
  std::string messages;  // printed after the summary line
  int status;
  // Includes the end record when the run succeeds. It is empty when the bounds are refused, and
  // stops without an end record when the image runs out.
  std::vector<Record> records;
};

// An image with its jump leading to `target`, then 0x20 bytes 80, 81, ...
Bytes jump_image(uint16_t target) { return com_image(target, pattern(0x20, 0x80)); }

// Joins the parts in order and closes them with the end record, so it suits only runs that
// succeed; the failing cases list their records directly.
std::vector<Record> concat(std::vector<std::vector<Record>> parts) {
  std::vector<Record> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  out.push_back(end_record());
  return out;
}

// Ends the run with status 1 before any record is sent, whereas the warning below lets the
// conversion go on.
const std::string kTooLow = "Error: origin of code or data less than base address!\n";
const std::string kMoved = "Warning: base has been moved!\n";
// Five bytes of code and two of data, directly after each other. corg - 3 is 0x100, so a moved
// base puts the code at file offset 3.
constexpr Bounds kSmall{0x103, 0x108, 0x108, 0x10A};

class BaseCheck : public ::testing::TestWithParam<BaseCase> {};

// Two addresses are in play. The file offset of the code is corg minus the base, moved or not:
// 0x103 - 0xF0 = 0x13, or 3 once the base is 0x100. The record addresses run on from the base as
// given: the jump at 0xF0, the code at 0xF3, five bytes later the data at 0xF8.
TEST_P(BaseCheck, SendsTheJumpAndReadsTheCodeFromTheRightOffset) {
  const BaseCase& c = GetParam();
  Sandbox sb;
  sb.write("prog.com", c.image);
  const Bounds& b = c.bounds;
  sb.write("prog.sym", linker_listing(b.corg, b.cend, b.dorg, b.dend));
  std::vector<std::string> args{"prog.com"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  RunResult r = sb.run_romcv(args);
  // The summary line differs from case to case and is cut off, line end included, so that only the
  // messages after it are compared.
  std::string summary_line = first_line(r.output);
  EXPECT_EQ(r.output.substr(summary_line.size()), c.messages);
  EXPECT_EQ(r.status, c.status);
  // Compares parsed records, not text, so the layout of the hex lines does not matter here.
  EXPECT_EQ(parse_hex(testsupport::to_string(sb.read("prog.hex"))), c.records);
}

// From offset 3 on, the byte at offset n is 0x80 + n - 3, so offset 0x13 holds 0x90 and a wrong
// offset shows in the data. Images with another target differ only in the jump, so their code and
// data are also sliced from this one.
const Bytes kImg103 = jump_image(0x103);

// The accepted jump targets include both corg and cend: 0x103 and 0x108 pass, 0x102 and 0x109 move
// the base. ImageOfTwoBytes, filled up with a zero, jumps to 0x0003, below corg, hence the warning
// before the image proves too short. In BaseNearTop the lowest allowed origin is 0xFFFD + 3 =
// 0x10000; cut to 16 bits it would be 0 and 0xFFFF would pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseCheck,
    ::testing::Values(
        // Default base 0x100, code exactly three bytes above it.
        BaseCase{"OriginThreeAboveBase",
                 {},
                 kSmall,
                 kImg103,
                 "",
                 0,
                 concat({data_records(0x100, slice(kImg103, 0, 3)), data_records(0x103, slice(kImg103, 3, 5)),
                         data_records(0x108, slice(kImg103, 8, 2))})},
        // With base 0xF0 the code lies at file offset 0x13 unless the base moves.
        BaseCase{"TargetIsCorg",
                 {"-b0f0"},
                 kSmall,
                 kImg103,
                 "",
                 0,
                 concat({data_records(0xF0, slice(kImg103, 0, 3)), data_records(0xF3, slice(kImg103, 0x13, 5)),
                         data_records(0xF8, slice(kImg103, 0x18, 2))})},
        BaseCase{"TargetIsCend",
                 {"-b0f0"},
                 kSmall,
                 jump_image(0x108),
                 "",
                 0,
                 concat({data_records(0xF0, slice(jump_image(0x108), 0, 3)),
                         data_records(0xF3, slice(kImg103, 0x13, 5)), data_records(0xF8, slice(kImg103, 0x18, 2))})},
        // A jump outside the code moves the base to corg - 3; the records keep the old base.
        BaseCase{"TargetBelowCorg",
                 {"-b0f0"},
                 kSmall,
                 jump_image(0x102),
                 kMoved,
                 0,
                 concat({data_records(0xF0, slice(jump_image(0x102), 0, 3)), data_records(0xF3, slice(kImg103, 3, 5)),
                         data_records(0xF8, slice(kImg103, 8, 2))})},
        BaseCase{"TargetAboveCend",
                 {"-b0f0"},
                 kSmall,
                 jump_image(0x109),
                 kMoved,
                 0,
                 concat({data_records(0xF0, slice(jump_image(0x109), 0, 3)), data_records(0xF3, slice(kImg103, 3, 5)),
                         data_records(0xF8, slice(kImg103, 8, 2))})},
        // Bytes the image lacks are sent as zeros; then the code runs past
        // the end of the image, and no end record follows.
        BaseCase{"ImageOfTwoBytes",
                 {},
                 kSmall,
                 Bytes{0xC3, 0x03},
                 kMoved + kTooShort,
                 1,
                 data_records(0x100, Bytes{0xC3, 0x03, 0x00})},
        BaseCase{"EmptyImage", {}, kSmall, Bytes{}, kMoved + kTooShort, 1, data_records(0x100, Bytes{0, 0, 0})},
        BaseCase{"CodeTwoAboveBase", {}, {0x102, 0x108, 0x108, 0x10A}, kImg103, kTooLow, 1, {}},
        BaseCase{"DataBelowBase", {}, {0x103, 0x108, 0x0FF, 0x10A}, kImg103, kTooLow, 1, {}},
        BaseCase{"OriginZero", {}, {0x000, 0x108, 0x108, 0x10A}, kImg103, kTooLow, 1, {}},
        // No wrap in the comparison: near the top every origin is too low.
        BaseCase{"BaseNearTop", {"-bfffd"}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, kImg103, kTooLow, 1, {}},
        // Base equal to the code origin: no check, no jump record, code from offset 0.
        BaseCase{"BaseIsCorg",
                 {"-b103"},
                 kSmall,
                 kImg103,
                 "",
                 0,
                 concat({data_records(0x103, slice(kImg103, 0, 5)), data_records(0x108, slice(kImg103, 5, 2))})},
        BaseCase{"BaseAndCorgZero",
                 {"-b0"},
                 {0, 5, 5, 7},
                 kImg103,
                 "",
                 0,
                 concat({data_records(0, slice(kImg103, 0, 5)), data_records(5, slice(kImg103, 5, 2))})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace romcv_test
