// Reading a source's text before its statements: what a loaded file is
// found to hold (its lines, the kinds of byte its family may read
// otherwise), the family its text shows, and each line as its family
// reads it, on texts long enough for every byte to be looked at in the
// many-bytes-a-step loops and in the one-by-one rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/isa.h"
#include "asm/line_reader.h"
#include "asm/source.h"
#include "asm/source_family.h"
#include "tests/asm/zlas_run.h"
#include "tests/support/run_program.h"

namespace {

using zlas::Dialect;
using zlas::SourceFamily;

std::string repeated(const std::string& line, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += line;
  return s;
}

struct Loaded {
  size_t lines = 0;
  uint8_t holds = 0;
};

Loaded load(const std::string& text) {
  testsupport::Sandbox sb;
  sb.write("t.asm", text);
  zlas::SourceSet sources;
  const int file = sources.load(sb.path("t.asm").string());
  EXPECT_GE(file, 0);
  if (file < 0) return {};
  return Loaded{sources.line_count(file), sources.file(file).holds};
}

// 5,000 lines of 5 bytes: 25,000 bytes, with one byte replaced at `at`.
std::string nops_with(size_t at, char c) {
  std::string s = repeated("\tNOP\n", 5000);
  s[at] = c;
  return s;
}

TEST(SourceText, FindsWhatTheTextHolds) {
  struct Row {
    const char* name;
    std::string text;
    size_t lines;
    uint8_t holds;
  };
  const Row rows[] = {
      {"plain", "\tLD A,1\n", 1, 0},
      {"no line end", "\tLD A,1", 1, 0},
      {"empty lines", "\n\n\n", 3, 0},
      {"tabs and line ends are none", "\tA\r\n\tB\rC\n", 3, 0},
      {"many lines", repeated("\tNOP\n", 5000), 5000, 0},
      {"many lines, the last without LF", repeated("\tNOP\n", 5000) + "\tNOP", 5001, 0},
      {"many empty lines", std::string(70000, '\n'), 70000, 0},
      {"dollar in the first byte", nops_with(0, '$'), 5000, zlas::kDollars},
      {"percent at 15", nops_with(15, '%'), 5000, zlas::kPercents},
      {"backslash at 16", nops_with(16, '\\'), 5000, zlas::kBackslashes},
      {"semicolon at 4095", nops_with(4095, ';'), 5000, zlas::kSemicolons},
      {"form feed at 4096", nops_with(4096, '\f'), 5000, zlas::kControlBytes},
      {"bit 7 at 24,990", nops_with(24990, static_cast<char>(0xC5)), 5000, zlas::kHighBytes},
      {"DEL is none", nops_with(24991, '\x7F'), 5000, 0},
      {"NUL in the last line", nops_with(24997, '\0'), 5000, zlas::kControlBytes},
      {"every kind", "\tNOP\n\x01\x80$%\\;\n", 2, 63},
  };
  for (const Row& r : rows) {
    const Loaded got = load(r.text);
    EXPECT_EQ(got.lines, r.lines) << r.name;
    EXPECT_EQ(got.holds, r.holds) << r.name;
  }
}

// The lines the reader hands out of a file, each with its number, up to
// the end of its text.
TEST(SourceText, HandsOutEveryLineOnce) {
  struct Row {
    std::string text;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\n\n", {"a", ""}},
      {"a\r\nb\rc\r", {"a", "b", "c"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\tDB 1\n\tEND\n\x1A\x1A", {"\tDB 1", "\tEND"}},
  };
  for (const Row& r : rows) {
    testsupport::Sandbox sb;
    sb.write("t.asm", r.text);
    zlas::SourceSet sources;
    const int file = sources.load(sb.path("t.asm").string());
    ASSERT_GE(file, 0);
    zlas::LineReader reader(sources);
    reader.push_file(file, -1, 0);
    std::vector<std::string> lines;
    zlas::SourceLine line;
    while (reader.next(line) && lines.size() < 10) {
      EXPECT_EQ(line.at.line, static_cast<int>(lines.size()) + 1) << r.text;
      lines.emplace_back(line.text);
    }
    EXPECT_EQ(lines, r.lines) << r.text;
    EXPECT_EQ(sources.line_count(file), r.lines.size()) << r.text;
  }
}

TEST(SourceText, TellsTheFamily) {
  struct Row {
    std::string text;
    Dialect dialect;
    SourceFamily family;
  };
  const std::string equs = repeated("k0:\tequ\t0\n\tld\ta,k0\t; the mean\n", 3000);
  const Row rows[] = {
      // The words of the relocating family, in any letter case, in the
      // place of the operation.
      {"\tCSEG\n", Dialect::I8080, SourceFamily::Relocating},
      {"\tdseg\n", Dialect::Z80, SourceFamily::Relocating},
      {"\tAsEg\n", Dialect::Z80, SourceFamily::Relocating},
      {"\tcommon /x/\n", Dialect::Z80, SourceFamily::Relocating},
      {"\tPublic x\n", Dialect::Z80, SourceFamily::Relocating},
      {"x:\textrn y\n", Dialect::Z80, SourceFamily::Relocating},
      {"\teXternal y\n", Dialect::Z80, SourceFamily::Relocating},
      {"\text y\n", Dialect::Z80, SourceFamily::Relocating},
      {"\tENTRY y\n", Dialect::Z80, SourceFamily::Relocating},
      {"\tglobal y\n", Dialect::Z80, SourceFamily::Relocating},
      {"\tName ('m')\n", Dialect::Z80, SourceFamily::Relocating},
      {"\t.z80\n", Dialect::I8080, SourceFamily::Relocating},
      {".phase 0\n", Dialect::Z80, SourceFamily::Relocating},
      // ORG and MACLIB, here or in column one.
      {"\torg 100h\n", Dialect::I8080, SourceFamily::System},
      {"Org\t100h\n", Dialect::I8080, SourceFamily::System},
      {"\tmaclib z80\n", Dialect::I8080, SourceFamily::System},
      {"\torg 100h\n", Dialect::Z80, SourceFamily::Zilog},
      // A word of the list in column one is a label: the operation after it
      // tells.
      {"PUBLIC\tnop\n", Dialect::Z80, SourceFamily::Zilog},
      {"org:\tnop\n", Dialect::I8080, SourceFamily::Relocating},
      {"cseg:\tnop\n", Dialect::Z80, SourceFamily::Zilog},
      {"cseg: public x\n", Dialect::Z80, SourceFamily::Relocating},
      {"CSEG\n", Dialect::Z80, SourceFamily::Relocating},
      // Words that begin and end as a role word does, or are one with more
      // or fewer letters, tell nothing.
      {"\texit\n\tcsag\n\tentrY1\n\tendif\n\tor 1\n\texternals\n\tas\n", Dialect::Z80, SourceFamily::Zilog},
      {"\tC\xD3"
       "EG\n",
       Dialect::Z80, SourceFamily::Zilog},
      // Nothing after END is read.
      {"\torg 0\n\tend\n\tcseg\n", Dialect::I8080, SourceFamily::System},
      {"\tEnd\n\tcseg\n", Dialect::Z80, SourceFamily::Zilog},
      // :: and ## outside comments.
      {"x::\tnop\n", Dialect::Z80, SourceFamily::Relocating},
      {"\tld a,x##\n", Dialect::Z80, SourceFamily::Relocating},
      {"\tnop\t; x:: and y##\n", Dialect::Z80, SourceFamily::Zilog},
      {"\tdb ':'\n\tdb '#'\n", Dialect::Z80, SourceFamily::Zilog},
      // Lines ended by CR LF, and a last line without an end.
      {"\tnop\r\n\tcseg\r\n", Dialect::Z80, SourceFamily::Relocating},
      {"\tnop\n\tcseg", Dialect::Z80, SourceFamily::Relocating},
      {"\tnop\n\torg 0", Dialect::I8080, SourceFamily::System},
      {"cseg", Dialect::Z80, SourceFamily::Relocating},
      {"", Dialect::Z80, SourceFamily::Zilog},
      {"", Dialect::I8080, SourceFamily::Relocating},
      // Found past a long run of lines.
      {equs, Dialect::Z80, SourceFamily::Zilog},
      {equs + "\tglobal x\n", Dialect::Z80, SourceFamily::Relocating},
      {equs + "ORG 0", Dialect::I8080, SourceFamily::System},
      {equs + "x::", Dialect::Z80, SourceFamily::Relocating},
      {equs + "##", Dialect::Z80, SourceFamily::Relocating},
      {equs + "; ##", Dialect::Z80, SourceFamily::Zilog},
  };
  for (const Row& r : rows)
    EXPECT_EQ(zlas::detect_family(r.text, r.dialect), r.family)
        << (r.text.size() > 80 ? r.text.substr(r.text.size() - 40) : r.text);
}

// :: at every place of a text of some hundreds of bytes: found wherever it
// stands.
TEST(SourceText, FindsTheMarksAnywhere) {
  const std::string text = repeated("\tnop\n", 100);
  for (size_t at = 0; at + 1 < text.size(); ++at) {
    std::string t = text;
    t[at] = ':';
    t[at + 1] = ':';
    EXPECT_EQ(zlas::detect_family(t, Dialect::Z80), SourceFamily::Relocating) << at;
  }
}

TEST(SourceText, ReadsALineAsItsFamilyDoes) {
  struct Row {
    std::string line;
    SourceFamily family;
    std::string text;
    std::vector<int> fault_columns;
  };
  const Row rows[] = {
      {"\tLD A,$1B", SourceFamily::Zilog, "\tLD A,01BH", {}},
      {"\tLD C,%1010", SourceFamily::Zilog, "\tLD C,1010B", {}},
      {"\tDB '\\r'", SourceFamily::Zilog, std::string("\tDB '\r'"), {}},
      {"\tLD A,$1B", SourceFamily::Relocating, "\tLD A,$1B", {}},
      {"FILL$E5\tEQU 0E5H", SourceFamily::System, "FILLE5\tEQU 0E5H", {}},
      {"\tNOP ; a ! DB 7", SourceFamily::System, "\tNOP     ! DB 7", {}},
      {"\tNOP ; a ! DB 7", SourceFamily::Relocating, "\tNOP ; a ! DB 7", {}},
      {"\tDB \x01"
       "2",
       SourceFamily::Relocating,
       "\tDB  2",
       {5}},
      {"\tM\xD6I A,1", SourceFamily::Relocating, "\tMVI A,1", {}},
      {"* \x01 a comment line", SourceFamily::Relocating, "* \x01 a comment line", {}},
  };
  for (const Row& r : rows) {
    std::vector<zlas::TextFault> faults;
    std::string out;
    const std::string_view got = zlas::classic_line(r.line, r.family, 63, faults, out);
    EXPECT_EQ(got, r.text) << r.line;
    std::vector<int> columns;
    for (const zlas::TextFault& f : faults) columns.push_back(f.column);
    EXPECT_EQ(columns, r.fault_columns) << r.line;
  }
}

// A line that holds none of the bytes its family reads otherwise is handed
// back itself, not a copy; so is every line of a file that holds none.
TEST(SourceText, TakesPlainLinesAsWritten) {
  std::vector<zlas::TextFault> faults;
  std::string out;
  const std::string line = "\tLD A,1BH\t; the mean";
  EXPECT_EQ(zlas::classic_line(line, SourceFamily::Zilog, 63, faults, out).data(), line.data());
  const std::string dollar = "\tLD A,$1B";
  EXPECT_EQ(zlas::classic_line(dollar, SourceFamily::Zilog, zlas::kSemicolons, faults, out).data(), dollar.data());
  EXPECT_EQ(zlas::classic_line(dollar, SourceFamily::Zilog, zlas::kDollars, faults, out), "\tLD A,01BH");
  EXPECT_TRUE(faults.empty());
}

// End to end: a source whose only $ number or control byte stands on its
// 3,001st line is still read so there.
TEST(SourceText, ReadsTheOneLineThatNeedsIt) {
  const std::string nops = repeated("\tNOP\n", 3000);
  testsupport::Sandbox sb;
  sb.write("t.asm", nops + "\tLD A,$1B\n");
  zlastest::ZlasRun run = zlastest::run_zlas(sb, {"--z80", "t.asm"});
  ASSERT_EQ(run.status, 0) << run.err;
  const testsupport::RunResult linked = sb.run_linker({"-b", "0", "-c", "0", "-o", "prog.bin", "t.o"});
  ASSERT_EQ(linked.status, 0) << linked.output;
  testsupport::Bytes image(3000, 0x00);
  image.push_back(0x3E);
  image.push_back(0x1B);
  EXPECT_EQ(sb.read("prog.bin"), image);

  sb.write("t.asm", nops +
                        "\tDB \x01"
                        "2\n");
  run = zlastest::run_zlas(sb, {"--z80", "t.asm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "t.asm:3001:5: error: control character 01h in the source\n");
}

}  // namespace
