// The command line: usage, file names, option letters and their errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/romcv/fixture.h"

namespace romcv_test {
namespace {

// Every case starts from prog.com and prog.sym; `files_after` lists every
// regular file left, and each one besides those two must be empty.
struct EndCase {
  // Becomes the last part of the test's name in GoogleTest, so it must be unique in the list and
  // hold only letters, digits and underscores.
  const char* name;
  std::vector<std::string> args;
  // Compared whole, so one extra or repeated message fails the case.
  std::string output;
  int status;
  // Compared as a vector, so the order counts too: the names must stand in the order in which
  // Sandbox::files() gives them.
  std::vector<std::string> files_after;
};

class EarlyEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(EarlyEnd, PrintsItsMessageAndLeavesOnlyEmptyFiles) {
  const EndCase& c = GetParam();
  Sandbox sb;
  write_prog(sb);
  // Gives the cases that name a directory one to name. It holds no file, so it adds nothing to the
  // list that `files_after` is compared with.
  std::filesystem::create_directory(sb.path("sub"));
  RunResult r = sb.run_romcv(c.args);
  EXPECT_EQ(r.output, c.output);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(sb.files(), c.files_after);
  // An output may already have been created when a later argument ends the run, as out.hex is in
  // ThirdName; what must not be there is any record.
  for (const std::string& f : sb.files())
    if (f != "prog.com" && f != "prog.sym") {
      EXPECT_TRUE(sb.read(f).empty()) << f;
    }
  // Neither input may be changed, whichever way the run ended.
  EXPECT_EQ(sb.read("prog.com"), prog_image());
  EXPECT_EQ(testsupport::to_string(sb.read("prog.sym")), kProgListing);
}

// Gives the empty string when n is zero or less.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::vector<std::string> kInputsOnly{"prog.com", "prog.sym"};

// Arguments take effect from left to right, and each case stops at a chosen point. In
// "..\prog.com" the backslash and the seven letters give the eight messages, and the three periods
// give none. "-tprog.sym/x" ends the listing name at the slash, reports the slash as unknown, then
// obeys x and ends with status 0. In "-bx" the x is no hex digit, so it is an option of its own. A
// period takes the place of the output name, which is why a name given after it is already one too
// many.
INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyEnd,
    ::testing::Values(
        EndCase{"NoArgument", {}, kUsage, 1, kInputsOnly},
        EndCase{"OptionsButNoImage", {"-l", "-s"}, kUsage, 1, kInputsOnly},
        EndCase{"UnknownLetterThenNoImage", {"-q"}, kInvalid + kUsage, 1, kInputsOnly},
        // A name that begins with a period is an option string: each period
        // chooses standard output, every other character is an unknown letter.
        EndCase{"NameStartingWithPeriod", {"..\\prog.com"}, repeat(kInvalid, 8) + kUsage, 1, kInputsOnly},
        EndCase{"MissingImage", {"missing.com"}, "romcv: can't open input file!\n", 1, kInputsOnly},
        EndCase{"EmptyImageName", {""}, "romcv: can't open input file!\n", 1, kInputsOnly},
        // A directory opens on some hosts but is no file to read.
        EndCase{"DirectoryAsImageName", {"sub"}, "romcv: can't open input file!\n", 1, kInputsOnly},
        EndCase{"DirectoryAsListing", {"prog.com", "-t."}, "romcv:  can't open symbol table file, .\n", 1, kInputsOnly},
        EndCase{"ThirdName",
                {"prog.com", "out.hex", "extra"},
                "romcv: bad arg extra\n",
                1,
                {"out.hex", "prog.com", "prog.sym"}},
        EndCase{"NameAfterDot", {"prog.com", "-.", "out.hex"}, "romcv: bad arg out.hex\n", 1, kInputsOnly},
        EndCase{"DotBeforeImage", {".", "prog.com", "out.hex"}, "romcv: bad arg out.hex\n", 1, kInputsOnly},
        EndCase{
            "OutputCannotBeCreated", {"prog.com", "nodir/out.hex"}, "romcv: can't open output file!\n", 1, kInputsOnly},
        EndCase{
            "EmptyListingNameAtEnd", {"prog.com", "-t"}, "romcv:  can't open symbol table file, \n", 1, kInputsOnly},
        EndCase{"EmptyListingNameBeforeDash",
                {"-t-l", "prog.com"},
                "romcv:  can't open symbol table file, \n",
                1,
                kInputsOnly},
        EndCase{"LetterAfterListingNameIsPartOfIt",
                {"-tprog.syml", "prog.com"},
                "romcv:  can't open symbol table file, prog.syml\n",
                1,
                kInputsOnly},
        EndCase{"ListingNameEndsAtOtherCharacter", {"-tprog.sym/x", "prog.com"}, kInvalid, 0, kInputsOnly},
        EndCase{"ExitAlone", {"-x"}, "", 0, kInputsOnly},
        EndCase{"ExitUpperCase", {"prog.com", "-lXl"}, "", 0, kInputsOnly},
        EndCase{"ExitAfterUnknownLetter", {"-q", "-x", "prog.com"}, kInvalid, 0, kInputsOnly},
        EndCase{"ExitAfterBaseWithoutDigits", {"prog.com", "-bx"}, "", 0, kInputsOnly},
        EndCase{
            "ExitLeavesNamedOutputEmpty", {"prog.com", "out.hex", "-x"}, "", 0, {"out.hex", "prog.com", "prog.sym"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The default output is made before the default listing is opened, so prog.hex is there, empty,
// when prog.sym is missing. A listing named with -t fails earlier: EmptyListingNameAtEnd expects
// no prog.hex at all.
TEST(DefaultNames, ListingMissingLeavesTheDefaultOutputEmpty) {
  Sandbox sb;
  sb.write("prog.com", prog_image());
  RunResult r = sb.run_romcv({"prog.com"});
  EXPECT_EQ(r.output, "romcv:  can't open symbol table file, prog.sym\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"prog.com", "prog.hex"}));
  EXPECT_TRUE(sb.read("prog.hex").empty());
}

TEST(DefaultNames, DefaultOutputCannotBeCreated) {
  Sandbox sb;
  sb.write("sub/prog.com", prog_image());
  sb.write("sub/prog.sym", kProgListing);
  // A directory under the output's name cannot be opened for writing by any user, the superuser
  // included, so the case needs no change of permissions.
  std::filesystem::create_directory(sb.path("sub/prog.hex"));
  RunResult r = sb.run_romcv({"sub/prog.com"});
  EXPECT_EQ(r.output, "romcv: can't open default output file!\n");
  EXPECT_EQ(r.status, 1);
}

// The default output and listing are the image's name up to the first period
// of its last path component; a period that begins the component counts not.
TEST(DefaultNames, AreCutAtTheFirstPeriodOfTheLastComponent) {
  struct Case {
    std::string image, listing, output;
  };
  // For "a.b.c" the stem is "a". For "sub/.p.com" the leading period is passed over and the cut
  // falls at the next one, giving "sub/.p". In "a.b/c.d/e" the last component has no period, so
  // the whole name is kept and the periods of the folders do not matter.
  for (const Case& c :
       {Case{"a.b.c", "a.sym", "a.hex"}, Case{"prog", "prog.sym", "prog.hex"}, Case{"prog.com", "prog.sym", "prog.hex"},
        Case{"my.dir/hello.com", "my.dir/hello.sym", "my.dir/hello.hex"}, Case{"d.x/p.q.r", "d.x/p.sym", "d.x/p.hex"},
        Case{"d.x/prog", "d.x/prog.sym", "d.x/prog.hex"}, Case{"sub/.p.com", "sub/.p.sym", "sub/.p.hex"},
        Case{"a.b/c.d/e", "a.b/c.d/e.sym", "a.b/c.d/e.hex"}}) {
    SCOPED_TRACE(c.image);
    Sandbox sb;
    sb.write(c.image, prog_image());
    // The listing exists only under the expected name, so a run that looked for another would fail
    // here; this checks the listing's name as well as the output's.
    sb.write(c.listing, kProgListing);
    RunResult r = sb.run_romcv({c.image});
    EXPECT_EQ(r.output, kProgSummary);
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(sb.exists(c.output));
    EXPECT_EQ(testsupport::to_string(sb.read(c.output)), kProgHex);
  }
}

TEST(Summary, ShowsEachValueInFourPlaces) {
  Sandbox sb;
  sb.write("prog.com", prog_image());
  // Chosen for their widths: 0001 must show as 1 after three spaces and 0A0B as a0b after one,
  // both without leading zeros and in lower case. Cend lies below Corg, so this is no usable
  // program, and neither status nor records are checked.
  sb.write("prog.sym", "ABCD _Corg_\r\n0001 _Cend_\r\n0A0B _Dorg_\r\nFFFF _Dend_\r\n");
  RunResult r = sb.run_romcv({"prog.com", "-b0"});
  EXPECT_EQ(first_line(r.output), "Base:    0  Corg: abcd  Cend:    1  Dorg:  a0b  Dend: ffff\n");
}

// Option b and the rules of its number; only the summary line is looked at.
TEST(BaseOption, TakesTheHexNumberThatFollows) {
  struct Case {
    std::vector<std::string> options;
    uint16_t base;
  };
  // Without the option the base is 0x100; with no digits after b it is 0. Of 12345 only the low 16
  // bits stay, 0x2345. In "-b100c" the c is a digit, giving 0x100c, while the l of "-b100l" ends
  // the number at 0x100. When b is given twice the last one counts.
  for (const Case& c :
       {Case{{}, 0x100}, Case{{"-b"}, 0}, Case{{"-b12345"}, 0x2345}, Case{{"-bAbC"}, 0xabc}, Case{{"-b100c"}, 0x100c},
        Case{{"-b100l"}, 0x100}, Case{{"-B0f0"}, 0xf0}, Case{{"-b200", "-b300"}, 0x300}, Case{{"-b-"}, 0}}) {
    std::vector<std::string> args{"prog.com"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    Sandbox sb;
    write_prog(sb);
    RunResult r = sb.run_romcv(args);
    // The other four values come from the listing and stay the same whatever the base.
    EXPECT_EQ(first_line(r.output), summary(c.base, 0x103, 0x110, 0x110, 0x118));
  }
}

// Letter case and spacing of the records; also how letters after a number
// and after a listing name are carried out.
TEST(FormatOptions, ChooseLetterCaseAndSpacing) {
  struct Case {
    std::vector<std::string> args;
    std::string output;
    // A reference, so the string it is bound to must stay alive for as long as the loop reads it.
    const std::string& hex;
  };
  for (const Case& c : {
           // "-tprog.sym-l" ends the listing name at the dash and "-Tprog.sym s" at the space, and
           // the letter that follows still acts. An unknown letter is reported before the summary,
           // yet the run goes on and ends with status 0. The byte 0xEC without its top bit would
           // be 0x6C, the code of l, and would wrongly give lower-case records.
           Case{{"prog.com"}, kProgSummary, kProgHex},
           Case{{"prog.com", "-l"}, kProgSummary, kProgHexLower},
           Case{{"-L", "prog.com"}, kProgSummary, kProgHexLower},
           Case{{"prog.com", "-s"}, kProgSummary, kProgHexSpaced},
           Case{{"prog.com", "-S", "-l"}, kProgSummary, kProgHexLowerSpaced},
           Case{{"prog.com", "-b100l"}, kProgSummary, kProgHexLower},
           Case{{"-tprog.sym-l", "prog.com"}, kProgSummary, kProgHexLower},
           Case{{"-Tprog.sym s", "prog.com"}, kProgSummary, kProgHexSpaced},
           Case{{"prog.com", "-q"}, kInvalid + kProgSummary, kProgHex},
           // Only the menu line is reduced to 7 bits: 0xEC is not an l here.
           Case{{"prog.com", "-\xEC"}, kInvalid + kProgSummary, kProgHex},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Sandbox sb;
    write_prog(sb);
    RunResult r = sb.run_romcv(c.args);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(testsupport::to_string(sb.read("prog.hex")), c.hex);
  }
}

// Option '.' sends the records to standard output after the summary line.
TEST(StandardOutput, TakesTheRecordsAfterTheSummary) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files_after;
  };
  // No list holds prog.hex: with the period given, the default output is not made. In the last
  // case out.hex was named first, so it is created but stays empty while the records go to
  // standard output.
  for (const Case& c :
       {Case{{"prog.com", "-."}, {"prog.com", "prog.sym"}}, Case{{".", "prog.com"}, {"prog.com", "prog.sym"}},
        Case{{"prog.com", "out.hex", "."}, {"out.hex", "prog.com", "prog.sym"}}}) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Sandbox sb;
    write_prog(sb);
    RunResult r = sb.run_romcv(c.args);
    EXPECT_EQ(r.output, kProgSummary + kProgHex);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sb.files(), c.files_after);
    // True only for the case that names out.hex.
    if (sb.exists("out.hex")) {
      EXPECT_TRUE(sb.read("out.hex").empty());
    }
  }
}

}  // namespace
}  // namespace romcv_test
