// The output: never one of the inputs, and a failed write is an error.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "romcv/run.h"
#include "tests/romcv/fixture.h"

namespace romcv_test {
namespace {

const std::string kNamedRefused = "romcv: can't open output file!\n";
const std::string kDefaultRefused = "romcv: can't open default output file!\n";

// Every case has prog.com, prog.sym and other.sym (prog.hex too, where the
// image is prog.hex); the run must end before truncating any of them.
struct InputCase {
  const char* name;
  std::vector<std::string> args;
  std::string output;
};

class OutputIsAnInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(OutputIsAnInput, IsRefusedAndTruncatesNothing) {
  const InputCase& c = GetParam();
  Sandbox sb;
  write_prog(sb);
  sb.write("prog.hex", prog_image());
  sb.write("other.sym", kProgListing);
  std::filesystem::create_directory(sb.path("sub"));
  std::filesystem::create_symlink("prog.com", sb.path("link.hex"));
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a == "ABS" ? sb.path("prog.com").string() : a);
  RunResult r = sb.run_romcv(args);
  EXPECT_EQ(r.output, c.output);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(sb.read("prog.com"), prog_image());
  EXPECT_EQ(sb.read("prog.hex"), prog_image());
  EXPECT_EQ(testsupport::to_string(sb.read("prog.sym")), kProgListing);
  EXPECT_EQ(testsupport::to_string(sb.read("other.sym")), kProgListing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputIsAnInput,
    ::testing::Values(InputCase{"TheImage", {"prog.com", "prog.com"}, kNamedRefused},
                      InputCase{"TheDefaultListing", {"prog.com", "prog.sym"}, kNamedRefused},
                      InputCase{"AListingReadWithT", {"-tother.sym", "prog.com", "other.sym"}, kNamedRefused},
                      InputCase{"TheImageSpelledOtherwise", {"prog.com", "sub/../prog.com"}, kNamedRefused},
                      InputCase{"TheImageByAbsolutePath", {"prog.com", "ABS"}, kNamedRefused},
                      InputCase{"ALinkToTheImage", {"prog.com", "link.hex"}, kNamedRefused},
                      // prog.hex is both the image and its default output.
                      InputCase{"DefaultOutputIsTheImage", {"prog.hex"}, kDefaultRefused},
                      InputCase{"DefaultOutputIsAListingReadWithT", {"prog.com", "-tprog.hex"}, kDefaultRefused}),
    [](const auto& info) { return std::string(info.param.name); });

// The default listing is checked whether or not it would be read, and a
// path that does not exist is nothing's twin.
TEST(OutputIsAnInput, AnUnreadDefaultListingIsProtectedToo) {
  Sandbox sb;
  write_prog(sb);
  sb.write("other.sym", kProgListing);
  RunResult r = sb.run_romcv({"-tother.sym", "prog.com", "prog.sym"});
  EXPECT_EQ(r.output, kNamedRefused);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(testsupport::to_string(sb.read("prog.sym")), kProgListing);

  r = sb.run_romcv({"-tother.sym", "prog.com", "new.hex"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(testsupport::to_string(sb.read("new.hex")), kProgHex);
}

bool have(const char* path) { return std::filesystem::exists(path); }

TEST(WriteErrors, FullDiskIsAnError) {
  if (!have("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Sandbox sb;
  write_prog(sb);
  RunResult r = sb.run_romcv({"prog.com", "/dev/full"});
  EXPECT_EQ(r.output, kProgSummary + "romcv: error writing output file!\n");
  EXPECT_EQ(r.status, 1);
}

// Standard output as the output: full, or closed.
TEST(WriteErrors, BrokenStandardOutputIsAnError) {
  if (!have("/bin/sh") || !have("/dev/full")) GTEST_SKIP() << "no /bin/sh or /dev/full";
  Sandbox sb;
  write_prog(sb);
  const std::string romcv = ROMCV_PATH;
  for (const std::string redirect : {" >/dev/full", " >&-"}) {
    SCOPED_TRACE(redirect);
    RunResult r = sb.run("/bin/sh", {"-c", "'" + romcv + "' prog.com -." + redirect + "; echo status $?"});
    EXPECT_EQ(r.output, "status 1\n");
    // Without '.' the records go to prog.hex and the run succeeds.
    r = sb.run("/bin/sh", {"-c", "'" + romcv + "' prog.com" + redirect + "; echo status $?"});
    EXPECT_EQ(r.output, "status 0\n");
    EXPECT_EQ(testsupport::to_string(sb.read("prog.hex")), kProgHex);
  }
}

// The run ends through its return value, never by ending the process, so it
// can be driven in-process.
TEST(InProcess, EveryEndIsAReturn) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string output;
  };
  Sandbox sb;
  write_prog(sb);
  const std::string image = sb.path("prog.com").string();
  const std::string hex = sb.path("out.hex").string();
  for (const Case& c : {Case{{"romcv"}, 1, kUsage}, Case{{"romcv", "-x"}, 0, ""}, Case{{"romcv", "-?"}, 0, kMenu},
                        Case{{"romcv", "-q", "-X"}, 0, kInvalid}}) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(in && out);
    std::fputs("x\n", in);
    std::rewind(in);
    EXPECT_EQ(romcv::run_romcv(c.args, in, out), c.status);
    std::rewind(out);
    std::string text;
    for (int ch; (ch = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(ch));
    EXPECT_EQ(text, c.output);
    std::fclose(in);
    std::fclose(out);
  }
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(out);
  EXPECT_EQ(romcv::run_romcv({"romcv", image, hex}, nullptr, out), 0);
  std::fclose(out);
  EXPECT_EQ(testsupport::to_string(sb.read("out.hex")), kProgHex);
}

}  // namespace
}  // namespace romcv_test
