// zlas as a program: its options, the files it writes, the listing, and
// modules that the linker links into the bytes the source means.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/asm/zlas_run.h"
#include "z80link/version.h"

namespace {

using testsupport::Bytes;
using testsupport::Sandbox;
using zlastest::run_zlas;

// Both options run with no source named and exit with 0, though a run with no arguments at all is
// an error in the next test.
TEST(Program, VersionAndHelp) {
  Sandbox sb;
  const auto version = run_zlas(sb, {"--version"});
  EXPECT_EQ(version.out, "zlas (z80link) " Z80LINK_VERSION "\n");
  EXPECT_EQ(version.status, 0);
  const auto help = run_zlas(sb, {"--help"});
  // Only the text up to the first line end is held to exact words; of the rest, one phrase must
  // occur, so options can be reworded freely.
  EXPECT_EQ(help.out.substr(0, help.out.find('\n')),
            "zlas: the assembler of z80link: 8080 and Z80 assembly source to a relocatable object module");
  EXPECT_NE(help.out.find("(the default)"), std::string::npos);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(sb.files(), std::vector<std::string>{});
}

TEST(Program, CommandLineErrors) {
  struct Case {
    std::vector<std::string> args;
    // The whole of the error output, so a second message would fail the case.
    const char* message;
  };
  const Case cases[] = {
      {{}, "zlas: error: no source given (zlas --help shows how)\n"},
      {{"-o", "x.o", "a.asm", "a.asm"},
       "zlas: error: -o names the object module of one source, and 2 sources are given\n"},
      {{"a.asm", "a.asm"}, "zlas: error: a.asm and a.asm would both write a.o\n"},
      {{"-q", "a.asm"}, "zlas: error: unknown option -q (zlas --help lists them)\n"},
      {{"a.asm", "-o"}, "zlas: error: option -o needs a file name\n"},
      {{"-o", "a.asm", "a.asm"}, "zlas: error: a.asm would replace the source\n"},
      {{"missing.asm"}, "zlas: error: cannot open 'missing.asm'\n"},
  };
  for (const Case& c : cases) {
    Sandbox sb;
    sb.write("a.asm", " NOP\n");
    const auto r = run_zlas(sb, c.args);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.status, 1);
    // A refused command line costs the user nothing: a.asm keeps its bytes even where -o names it,
    // and no a.o appears.
    EXPECT_EQ(sb.read("a.asm"), testsupport::to_bytes(" NOP\n"));
    EXPECT_EQ(sb.files(), std::vector<std::string>{"a.asm"});
  }
}

TEST(Program, OutputNames) {
  struct Case {
    std::vector<std::string> args;
    // -l takes x.lst as the listing's name but leaves prog.asm as the source and derives prog.lst
    // from it. A dot in a directory's name or at the start of a file's name begins no extension,
    // so my.dir/prog gives my.dir/prog.o.
    std::vector<std::string> files;  // besides the sources
  };
  const Case cases[] = {
      {{"prog.asm"}, {"prog.o"}},
      {{"-o", "out.rel", "prog.asm"}, {"out.rel"}},
      {{"-l", "prog.asm"}, {"prog.lst", "prog.o"}},
      {{"-l", "x.lst", "prog.asm"}, {"prog.o", "x.lst"}},
      {{"prog.asm", "-lother.txt"}, {"other.txt", "prog.o"}},
      {{"my.dir/prog"}, {"my.dir/prog.o"}},
      {{".hidden"}, {".hidden.o"}},
  };
  for (const Case& c : cases) {
    Sandbox sb;
    std::filesystem::create_directory(sb.path("my.dir"));
    for (const char* source : {"prog.asm", "my.dir/prog", ".hidden"}) sb.write(source, " NOP\n");
    const auto r = run_zlas(sb, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& f : c.files) EXPECT_TRUE(sb.exists(f)) << f;
    size_t count = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(sb.dir())) count += e.is_regular_file() ? 1 : 0;
    // With the names above found, the total rules out extra files: -l prog.asm must leave 3
    // sources and 2 outputs, 5 in all. Another source in the loop above needs the 3 raised.
    EXPECT_EQ(count, 3 + c.files.size());
  }
}

TEST(Program, ModuleNameFromSourceOrDirective) {
  Sandbox sb;
  sb.write("averylongname.asm", " NOP\n");
  sb.write("named.asm", " NAME ('MAIN')\n NOP\n");
  ASSERT_EQ(run_zlas(sb, {"averylongname.asm"}).status, 0);
  ASSERT_EQ(run_zlas(sb, {"named.asm"}).status, 0);
  const Bytes a = sb.read("averylongname.o"), n = sb.read("named.o");
  // The module name is a field of eight bytes at offset 2: a longer name is cut, a shorter one
  // filled with zeros. The explicit length 8 below keeps those zeros, where a plain literal would
  // stop at the first.
  EXPECT_EQ(std::string(a.begin() + 2, a.begin() + 10), "averylon");
  EXPECT_EQ(std::string(n.begin() + 2, n.begin() + 10), std::string("MAIN\0\0\0\0", 8));
}

TEST(Program, IncludeDirectoriesAndDefines) {
  Sandbox sb;
  std::filesystem::create_directory(sb.path("inc"));
  sb.write("inc/values.inc", "VALUE EQU 5\n");
  sb.write("p.asm", " INCLUDE values.inc\n DB VALUE, EXTRA\n");
  auto r = run_zlas(sb, {"p.asm", "-D", "EXTRA=10H"});
  // EXTRA is not among the undefined names, which shows that -D works after the source and with
  // its value as a separate argument. VALUE fails only because its include file was not found.
  EXPECT_EQ(r.err,
            "p.asm:1:2: error: cannot open include file 'values.inc'\np.asm:2:5: error: undefined symbol 'VALUE'\n");
  r = run_zlas(sb, {"-I", "inc", "-DEXTRA=10H", "p.asm"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes o = sb.read("p.o");
  // The loader items start at offset 24, after the header: one lead byte, then the two data bytes,
  // VALUE as 5 and EXTRA as 10H.
  EXPECT_EQ(Bytes(o.begin() + 24, o.begin() + 27), (Bytes{0x11, 5, 0x10}));
}

// Two modules in two dialects, linked as a bare image at 0: every relocated
// field lands where the source says.
TEST(Program, LinkedModulesGiveTheImage) {
  // main takes 9 bytes, so puts lands at 0009, and its 7 bytes put the data at 0010H, the address
  // LXI loads. In puts, JR Z at 000A goes 3 past 000C to done at 000F, and JR at 000D goes back 6
  // from 000F to 0009. The 19 bytes are filled up to 20.
  Sandbox sb;
  sb.write("main.asm",
           "\tEXTRN\tputs\n\tPUBLIC\tstart\nstart:\tLXI\tH,msg\n\tCALL\tputs\n\tJMP\tstart\n"
           "\tDSEG\nmsg:\tDB\t\"Hi\",0\n\tEND\tstart\n");
  sb.write("puts.asm", "\tPUBLIC\tputs\nputs:\tLD\tA,(HL)\n\tJR\tZ,done\n\tINC\tHL\n\tJR\tputs\ndone:\tRET\n");
  ASSERT_EQ(run_zlas(sb, {"main.asm"}).status, 0);
  ASSERT_EQ(run_zlas(sb, {"--z80", "puts.asm"}).status, 0);
  const auto linked = sb.run_linker({"-b", "0", "-c", "0", "-o", "prog.bin", "main.o", "puts.o"});
  ASSERT_EQ(linked.status, 0) << linked.output;
  EXPECT_EQ(sb.read("prog.bin"), (Bytes{0x21, 0x10, 0x00, 0xCD, 0x09, 0x00, 0xC3, 0x00, 0x00,  // main
                                        0x7E, 0x28, 0x03, 0x23, 0x18, 0xFA, 0xC9,              // puts
                                        'H',  'i',  0,    0}));
}

TEST(Program, Listing) {
  Sandbox sb;
  sb.write("l.asm",
           "\tEXTRN\tputs\n\tPUBLIC\tstart\nstart:\tLXI\tH,msg\n\tCALL\tputs\n"
           "twice\tMACRO\n\tNOP\n\tENDM\n\ttwice\n\tDSEG\nmsg:\tDB\t\"Hello\",13,10,0\n\tDW\tputs+1\n\tEND\tstart\n");
  const auto r = run_zlas(sb, {"-l", "l.asm"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The version's length may change, so the page number's column is reached by padding to 70; head
  // must not be longer than that, or the unsigned subtraction wraps.
  const std::string head = "zlas (z80link) " Z80LINK_VERSION "    l.asm";
  EXPECT_EQ(testsupport::to_string(sb.read("l.lst")),
            head + std::string(70 - head.size(), ' ') +
                "Page 1\n\n\n"
                "1                                      EXTRN   puts\n"
                "2                                      PUBLIC  start\n"
                "3      0000'  21 0000\"         start:  LXI     H,msg\n"
                "4      0003'  CD 0000*                 CALL    puts\n"
                "5                              twice   MACRO\n"
                "6                                      NOP\n"
                "7                                      ENDM\n"
                "8                                      twice\n"
                "6    + 0006'  00                       NOP\n"
                "9                                      DSEG\n"
                "10     0000\"  48 65 6C 6C 6F   msg:    DB      \"Hello\",13,10,0\n"
                "              0D 0A 00 \n"
                "11     0008\"  0001*                    DW      puts+1\n"
                "12                                     END     start\n"
                "\f" +
                head + std::string(70 - head.size(), ' ') +
                "Page 2\nSymbols\n\n"
                "msg              0000\"  \n"
                "puts             0000*  external\n"
                "start            0000'  public\n"
                "\n"
                "0 errors, 0 warnings\n");
}

}  // namespace
