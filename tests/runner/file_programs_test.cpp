// Programs of our own that work on files (tests/runner/programs/, assembled
// by z80asm) run on zlrun over host files. The files they leave are held
// byte for byte against literal bytes or what coreutils make of the same
// input; the files they only read stay as they were.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <sstream>

#include "tests/runner/zlrun_run.h"

namespace zlrun_test {
namespace {

using testsupport::to_bytes;
using testsupport::to_string;

// A CP/M file's bytes: the data, then 1Ah up to a whole 128-byte record.
Bytes padded(Bytes data) {
  while (data.size() % 128) data.push_back(0x1A);
  return data;
}

Bytes random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(gen());
  return b;
}

// Lines of words from a small vocabulary, some repeated, one empty.
std::string random_text(size_t lines, unsigned seed) {
  static const char* const kWords[] = {"apple", "Zebra", "kiwi", "banana", "x", "delta", "Echo", "fig", "0042", "a"};
  std::mt19937 gen(seed);
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    size_t n = gen() % 5;
    for (size_t w = 0; w < n; ++w) {
      if (w) text += gen() % 4 ? " " : "  ";
      text += kWords[gen() % std::size(kWords)];
    }
    text += "\n";
  }
  return text;
}

struct CopyCase {
  std::string name;
  Bytes data;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class Copy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(Copy, GivesTheSourceInWholeRecords) {
  const CopyCase& c = GetParam();
  Sandbox sb;
  assemble_file_program(sb, "copy");
  sb.write("source.dat", c.data);
  RunResult r = zlrun(sb, {"copy", "source.dat", "target.dat"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, "copied\r\n");
  EXPECT_EQ(sb.read("source.dat"), c.data);
  EXPECT_EQ(sb.read("TARGET.DAT"), padded(c.data));
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"TARGET.DAT", "copy.com", "source.dat"}));
}

INSTANTIATE_TEST_SUITE_P(Files, Copy,
                         ::testing::Values(CopyCase{"Empty", {}}, CopyCase{"OneByte", {0x41}},
                                           CopyCase{"OneRecord", random_bytes(128, 1)},
                                           CopyCase{"PartOfARecordMore", random_bytes(300, 2)},
                                           CopyCase{"SeventeenKilobytes", random_bytes(17 * 1024 + 5, 3)}),
                         [](const auto& info) { return info.param.name; });

// A target of that name is replaced; a source that is not there is told and
// makes no file.
TEST(CopyProgram, ReplacesTheTargetAndTellsAMissingSource) {
  Sandbox sb;
  assemble_file_program(sb, "copy");
  sb.write("IN.TXT", "new\n");
  sb.write("OUT.TXT", std::string(1000, 'o'));
  RunResult r = zlrun(sb, {"copy", "in.txt", "out.txt"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(sb.read("OUT.TXT"), padded(to_bytes("new\n")));
  r = zlrun(sb, {"copy", "none.txt", "other.txt"});
  EXPECT_EQ(r.output, "no source\r\n");
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"IN.TXT", "OUT.TXT", "copy.com"}));
}

// A record that cannot be written to its host file (here: past a file-size
// limit) ends the run with the file's name and the reason; the source stays.
TEST(CopyProgram, AWriteThatFailsEndsTheRun) {
  Sandbox sb;
  assemble_file_program(sb, "copy");
  const Bytes data = random_bytes(17 * 1024, 9);
  sb.write("source.dat", data);
  sb.limit_file_size(4096);
  RunResult r = zlrun(sb, {"copy", "source.dat", "target.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors, "zlrun: cannot write ./TARGET.DAT: File too large\n");
  EXPECT_EQ(sb.read("source.dat"), data);
  EXPECT_EQ(sb.read("TARGET.DAT"), Bytes(data.begin(), data.begin() + 4096));
}

// A host file that cannot be read ends the run with its name and the reason,
// and changes nothing. The permission must hold for the one who runs zlrun:
// under root the run is made as the user nobody (setpriv, from util-linux),
// with zlrun copied into the sandbox so that nobody may run it.
TEST(HostFiles, AFileThatCannotBeReadEndsTheRun) {
  namespace fs = std::filesystem;
  Sandbox sb;
  assemble_file_program(sb, "wc");
  sb.write("SECRET.TXT", "hidden words\n");
  fs::copy_file(testsupport::kZlrun, sb.path("zlrun"));
  fs::permissions(sb.dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(sb.path("SECRET.TXT"), fs::perms::none);
  std::string program = sb.path("zlrun").string();
  std::vector<std::string> args = {"wc", "secret.txt"};
  if (geteuid() == 0) {
    args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
    program = "/usr/bin/setpriv";
  }
  const auto before = sb.files();
  RunResult r = sb.run(program, args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors, "zlrun: cannot read ./SECRET.TXT: Permission denied\n");
  EXPECT_EQ(sb.files(), before);
  fs::permissions(sb.path("SECRET.TXT"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(to_string(sb.read("SECRET.TXT")), "hidden words\n");
}

// Other drives are other folders; a drive no option names has no files.
TEST(CopyProgram, ReadsAndWritesOtherDrives) {
  Sandbox sb;
  assemble_file_program(sb, "copy");
  std::filesystem::create_directory(sb.path("in"));
  std::filesystem::create_directory(sb.path("out"));
  sb.write("in/data.bin", random_bytes(200, 4));
  RunResult r = zlrun(sb, {"--drive", "B=in", "--drive", "C=out", "copy", "b:data.bin", "c:copy.bin"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(sb.read("out/COPY.BIN"), padded(random_bytes(200, 4)));
  r = zlrun(sb, {"copy", "b:data.bin", "x.bin"});
  EXPECT_EQ(r.output, "no source\r\n");
  EXPECT_FALSE(sb.exists("X.BIN"));
}

// wc's three counts as the program prints them, from coreutils' wc.
std::string coreutils_counts(const Sandbox& sb, const std::string& file) {
  RunResult wc = sb.run("/usr/bin/wc", {"-l", "-w", "-c", file});
  EXPECT_EQ(wc.status, 0) << wc.errors;
  std::istringstream in(wc.output);
  long lines = 0, words = 0, chars = 0;
  in >> lines >> words >> chars;
  return std::to_string(lines) + " " + std::to_string(words) + " " + std::to_string(chars) + "\r\n";
}

class WordCount : public ::testing::TestWithParam<std::string> {};

TEST_P(WordCount, CountsAsCoreutilsDoes) {
  Sandbox sb;
  assemble_file_program(sb, "wc");
  sb.write("text.txt", GetParam());
  RunResult r = zlrun(sb, {"wc", "text.txt"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, coreutils_counts(sb, "text.txt"));
  EXPECT_EQ(sb.read("text.txt"), to_bytes(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Texts, WordCount,
                         ::testing::Values(std::string(""), std::string("one line\n"),
                                           std::string("no line feed at the end"), std::string(127, 'w') + "\n",
                                           std::string("\t tabs\tand  spaces \n\n"), random_text(300, 5),
                                           random_text(1, 6) + std::string(128 * 3, ' ')));

class Sort : public ::testing::TestWithParam<std::string> {};

TEST_P(Sort, OrdersTheLinesAsCoreutilsDoes) {
  Sandbox sb;
  assemble_file_program(sb, "sort");
  sb.write("lines.txt", GetParam());
  RunResult r = zlrun(sb, {"sort", "lines.txt", "sorted.txt"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, "");
  RunResult expect = sb.run("/usr/bin/sort", {"lines.txt"}, {{"LC_ALL", "C"}});
  ASSERT_EQ(expect.status, 0) << expect.errors;
  EXPECT_EQ(to_string(sb.read("SORTED.TXT")), to_string(padded(to_bytes(expect.output))));
  EXPECT_EQ(sb.read("lines.txt"), to_bytes(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Texts, Sort,
                         ::testing::Values(std::string("b\na\n"), std::string("only\n"),
                                           std::string("z\ny\nlast without a line feed"),
                                           std::string("ab\nabc\na\n\nab\n"), random_text(40, 7), random_text(700, 8)));

// Records 5, 2 and 9 written by random access; the rest of the file reads as
// zeros. The program prints the status and first byte of random and
// sequential reads, the position after them, the size, and the status of a
// read past the end.
TEST(RandomAccess, WritesAndReadsRecordsByNumber) {
  Sandbox sb;
  assemble_file_program(sb, "random");
  RunResult r = zlrun(sb, {"random", "records.dat"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, "0 C 0 C 0 00 4 10 1 \r\n");
  Bytes expect(10 * 128, 0);
  for (int rec : {2, 5, 9}) std::fill_n(expect.begin() + rec * 128, 128, static_cast<uint8_t>('A' + rec));
  EXPECT_EQ(sb.read("RECORDS.DAT"), expect);
}

// Search, rename and delete on the current directory: host names are
// matched without regard to case, names that do not fit 8.3 are not seen,
// and a new name is upper case.
TEST(Directory, SearchRenameAndDelete) {
  Sandbox sb;
  assemble_file_program(sb, "files");
  sb.write("a.txt", "first\n");
  sb.write("C.TXT", "gone\n");
  sb.write("keep.TxT", "kept\n");
  sb.write("notes.md", "not matched\n");
  sb.write("longer_name.txt", "no 8.3 name\n");
  RunResult r = zlrun(sb, {"files"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output,
            "C       TXT\r\nA       TXT\r\nKEEP    TXT\r\n.\r\n"
            "R00\r\nD00\r\nDFF\r\n"
            "B       TXT\r\nKEEP    TXT\r\n.\r\n");
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"B.TXT", "files.com", "keep.TxT", "longer_name.txt", "notes.md"}));
  EXPECT_EQ(to_string(sb.read("B.TXT")), "first\n");
  EXPECT_EQ(to_string(sb.read("keep.TxT")), "kept\n");
}

// A rename onto a name that is taken fails and loses no file.
TEST(Directory, RenameOntoATakenNameChangesNothing) {
  Sandbox sb;
  assemble_file_program(sb, "files");
  sb.write("A.TXT", "a\n");
  sb.write("B.TXT", "b\n");
  RunResult r = zlrun(sb, {"files"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find("RFF\r\n"), std::string::npos) << r.output;
  EXPECT_EQ(to_string(sb.read("A.TXT")), "a\n");
  EXPECT_EQ(to_string(sb.read("B.TXT")), "b\n");
}

// Drives and users: B: is there only when an option names its folder; a
// reset goes back to A:; the byte at 4 holds the user and the drive.
TEST(Drives, SelectResetAndUser) {
  Sandbox sb;
  assemble_file_program(sb, "drives");
  std::filesystem::create_directory(sb.path("b"));
  RunResult r = zlrun(sb, {"drives"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, " 00 FF 00 00 00 00 05 50\r\n");
  r = zlrun(sb, {"--drive", "B=b", "drives"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, " 00 00 01 00 00 00 05 50\r\n");
}

}  // namespace
}  // namespace zlrun_test
