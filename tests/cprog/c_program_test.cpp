// C programs built by zlcc (SDCC, zlas, the C library, rt.lib, cstart.o) and
// run on the emulated machine, each with its exact console output and exit
// status.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "tests/support/altair_machine.h"
#include "tests/support/external_tools.h"
#include "tests/support/run_program.h"

namespace {

using testsupport::MachineRun;
using testsupport::MachineSetup;
using testsupport::RunResult;
using testsupport::Sandbox;

struct CProgram {
  std::string name;
  std::string source;
  std::string console;  // what it prints, line ends as CR LF
  uint16_t status = 0;  // main's result or exit's argument, in HL at the warm boot
  std::string tail;     // the command tail
  std::string input;    // typed at the console
};

const CProgram kPrograms[] = {
    {"Hello",
     "#include <stdio.h>\n"
     "int main(void) {\n"
     "  printf(\"Hello, %s!\\n\", \"world\");\n"
     "  puts(\"puts adds a newline\");\n"
     "  return 0;\n"
     "}\n",
     "Hello, world!\r\nputs adds a newline\r\n", 0, "", ""},
    {"IntAndLongArithmetic",
     "#include <stdio.h>\n"
     "int main(void) {\n"
     "  volatile int a = 1234, b = -567;\n"
     "  volatile unsigned u = 40000u;\n"
     "  volatile long la = 123456789L, lb = 7, h = 0x12345678L;\n"
     "  volatile unsigned long big = 0xFFFFFFFFUL;\n"
     "  printf(\"%d %d %d %d %d\\n\", a + b, a * b, a / b, a % b, a << 3);\n"
     "  printf(\"%u %u %d\\n\", u, u / 3, (int)u);\n"
     "  printf(\"%ld %ld %ld %lx\\n\", la * lb, la / 1000, la % 1000, h >> 4);\n"
     "  printf(\"%ld %ld %lu\\n\", -100000L / lb, -100000L % lb, big / 10);\n"
     "  return 0;\n"
     "}\n",
     "667 21218 -2 100 9872\r\n40000 13333 -25536\r\n864197523 123456 789 1234567\r\n-14285 -5 429496729\r\n", 0, "",
     ""},
    {"Sort",
     "#include <stdio.h>\n"
     "#include <stdlib.h>\n"
     "#include <string.h>\n"
     "static int cmp_int(const void *a, const void *b) {\n"
     "  int x = *(const int *)a, y = *(const int *)b;\n"
     "  return (x > y) - (x < y);\n"
     "}\n"
     "static int values[] = {42, -7, 1000, 0, 13, -32768, 32767, 5};\n"
     "static const char *words[] = {\"pear\", \"apple\", \"fig\", \"banana\", \"cherry\"};\n"
     "static void insertion_sort(const char **w, int n) {\n"
     "  for (int i = 1; i < n; i++) {\n"
     "    const char *k = w[i];\n"
     "    int j = i - 1;\n"
     "    while (j >= 0 && strcmp(w[j], k) > 0) { w[j + 1] = w[j]; j--; }\n"
     "    w[j + 1] = k;\n"
     "  }\n"
     "}\n"
     "int main(void) {\n"
     "  qsort(values, 8, sizeof values[0], cmp_int);\n"
     "  for (int i = 0; i < 8; i++) printf(\"%d \", values[i]);\n"
     "  putchar('\\n');\n"
     "  insertion_sort(words, 5);\n"
     "  for (int i = 0; i < 5; i++) printf(\"%s \", words[i]);\n"
     "  putchar('\\n');\n"
     "  return 0;\n"
     "}\n",
     "-32768 -7 0 5 13 42 1000 32767 \r\napple banana cherry fig pear \r\n", 0, "", ""},
    {"IntByIntToLong",
     "#include <stdio.h>\n"
     "int main(void) {\n"
     "  volatile int a = 1000, b = -3, c = 200, d = -32768, e = 0xFF, f = 0x100, g = 1;\n"
     "  volatile unsigned u = 65535u, v = 0x80FFu;\n"
     "  printf(\"%ld %ld %ld %ld\\n\", (long)a * c, (long)a * b, (long)b * b, (long)a * g);\n"
     "  printf(\"%ld %ld %ld %ld\\n\", (long)d * d, (long)d * a, (long)e * f, (long)b * d);\n"
     "  printf(\"%lu %lu %lu\\n\", (unsigned long)u * u, (unsigned long)v * 2u, (unsigned long)u * 0u);\n"
     "  return 0;\n"
     "}\n",
     "200000 -3000 9 1000\r\n1073741824 -32768000 65280 98304\r\n4294836225 66046 0\r\n", 0, "", ""},
    {"StructsAndFunctionPointers",
     "#include <stdio.h>\n"
     "struct point { int x, y; };\n"
     "struct op { const char *name; int (*fn)(int, int); };\n"
     "static int add(int a, int b) { return a + b; }\n"
     "static int sub(int a, int b) { return a - b; }\n"
     "static int mul(int a, int b) { return a * b; }\n"
     "static const struct op ops[] = {{\"add\", add}, {\"sub\", sub}, {\"mul\", mul}};\n"
     "static void scale(struct point *p, int k) { p->x *= k; p->y *= k; }\n"
     "int main(void) {\n"
     "  struct point pts[3] = {{1, 2}, {-3, 4}, {5, -6}};\n"
     "  for (int i = 0; i < 3; i++) {\n"
     "    scale(&pts[i], 10);\n"
     "    printf(\"(%d,%d)\", pts[i].x, pts[i].y);\n"
     "  }\n"
     "  putchar('\\n');\n"
     "  for (int i = 0; i < 3; i++) printf(\"%s %d\\n\", ops[i].name, ops[i].fn(7, 3));\n"
     "  return 0;\n"
     "}\n",
     "(10,20)(-30,40)(50,-60)\r\nadd 10\r\nsub 4\r\nmul 21\r\n", 0, "", ""},
    {"LibraryRoutines",
     "#include <stdio.h>\n"
     "#include <stdlib.h>\n"
     "#include <string.h>\n"
     "int main(void) {\n"
     "  char buf[40];\n"
     "  char *end;\n"
     "  int n = sprintf(buf, \"%5d|%-4s|%04x\", 42, \"ab\", 0xBEEF);\n"
     "  printf(\"%s %d\\n\", buf, n);\n"
     "  long v = strtol(\"-1234xyz\", &end, 10);\n"
     "  printf(\"%ld %s\\n\", v, end);\n"
     "  printf(\"%ld %ld %ld\\n\", strtol(\"7fff\", NULL, 16), strtol(\"0x1A\", NULL, 0), strtol(\"0777\", NULL, 0));\n"
     "  char *blocks[50];\n"
     "  int count = 0, ok = 1;\n"
     "  for (int i = 0; i < 50; i++) {\n"
     "    blocks[i] = malloc(100);\n"
     "    if (blocks[i]) { memset(blocks[i], i, 100); count++; }\n"
     "  }\n"
     "  for (int i = 0; i < 50; i++) if (!blocks[i] || blocks[i][99] != i) ok = 0;\n"
     "  printf(\"%d %d\\n\", count, ok);\n"
     "  for (int i = 0; i < 50; i++) free(blocks[i]);\n"
     "  printf(\"%s \", malloc(20000) ? \"big\" : \"none\");\n"
     "  printf(\"%s\\n\", malloc(60000) ? \"huge\" : \"none\");\n"
     "  return 3;\n"
     "}\n",
     "   42|ab  |beef 15\r\n-1234 xyz\r\n32767 26 511\r\n50 1\r\nbig none\r\n", 3, "", ""},
    {"ArgcArgv",
     "#include <stdio.h>\n"
     "int main(int argc, char **argv) {\n"
     "  printf(\"%d [%s]\", argc, argv[0]);\n"
     "  for (int i = 1; i < argc; i++) printf(\" <%s>\", argv[i]);\n"
     "  printf(\" %s\\n\", argv[argc] ? \"?\" : \"null\");\n"
     "  return argc;\n"
     "}\n",
     "4 [] <ONE> <TWO> <THREE> null\r\n", 4, " ONE TWO  THREE", ""},
    {"InitialisedAndStaticData",
     "#include <stdio.h>\n"
     "static int table[] = {1, 2, 3, 5, 8};\n"
     "char greeting[] = \"hi\";\n"
     "long big = 100000L;\n"
     "int zero;\n"
     "static int counter(void) { static int n = 10; return n++; }\n"
     "int main(void) {\n"
     "  int s = 0;\n"
     "  for (int i = 0; i < 5; i++) s += table[i];\n"
     "  printf(\"%d %s %ld %d\", s, greeting, big, zero);\n"
     "  int c1 = counter();\n"
     "  int c2 = counter();\n"
     "  printf(\" %d %d\\n\", c1, c2);\n"
     "  return 0;\n"
     "}\n",
     "19 hi 100000 0 10 11\r\n", 0, "", ""},
    {"GetcharUntilEof",
     "#include <stdio.h>\n"
     "#include <ctype.h>\n"
     "int main(void) {\n"
     "  int c;\n"
     "  while ((c = getchar()) != EOF) putchar(toupper(c));\n"
     "  return 0;\n"
     "}\n",
     // Each character echoed, then upper case; the Enter key echoed as CR
     // and LF, the newline as CR LF; the Ctrl-Z echoed.
     "aAbB\r\n\r\ncC\x1a", 0, "", "ab\rc"},
    {"RuntimeRoutinesOfTheHeader",
     "#include <z80link.h>\n"
     "int main(void) {\n"
     "  putu(65535); putnl();\n"
     "  putd(-32768); putnl();\n"
     "  puth(0xBEEF); putnl();\n"
     "  putstr(\"str\"); putch('!'); putnl();\n"
     "  bdos(2, 'Z');\n"
     "  exit(9);\n"
     "}\n",
     "65535\r\n-32768\r\nBEEF\r\nstr!\r\nZ", 9, "", ""},
    {"StreamsOnTheConsole",
     "#include <stdio.h>\n"
     "int main(void) {\n"
     "  char line[8];\n"
     "  int c, n = 0;\n"
     "  fprintf(stdout, \"%s %d\\n\", \"out\", 1);\n"
     "  fputs(\"err\\n\", stderr);\n"
     "  fputc('!', stdout);\n"
     "  fwrite(\"ab\\n\", 1, 3, stdout);\n"
     "  if (fgets(line, sizeof line, stdin)) fprintf(stdout, \"[%s]\", line);\n"
     "  while ((c = fgetc(stdin)) != EOF) ++n;\n"
     "  c = feof(stdin) != 0;\n"
     "  printf(\"%d %d %d %ld\\n\", n, c, fgetc(stdin) == EOF, ftell(stdout));\n"
     "  return 0;\n"
     "}\n",
     // The typed line echoed (the Enter key as CR LF), then printed with
     // its '\n'; the rest of the input echoed up to its Ctrl-Z.
     "out 1\r\nerr\r\n!ab\r\nhi\r\n[hi\r\n]xyz\x1a"
     "3 1 1 -1\r\n",
     0, "", "hi\rxyz"},
    {"Abort",
     "#include <stdio.h>\n"
     "#include <z80link.h>\n"
     "int main(void) { puts(\"before\"); abort(); puts(\"after\"); return 0; }\n",
     "before\r\n", 0xFFFE, "", ""},
};

class CPrograms : public ::testing::TestWithParam<CProgram> {};

TEST_P(CPrograms, RunWithTheirExactOutput) {
  const CProgram& p = GetParam();
  Sandbox sb;
  sb.write("prog.c", p.source);
  RunResult r = sb.run(ZLCC_PATH, {"-o", "prog.com", "prog.c"}, {{"CLIB80", testsupport::kUnset}});
  ASSERT_EQ(r.status, 0) << r.errors;
  ASSERT_TRUE(testsupport::installed(testsupport::kAltairz80, "simh"));
  MachineSetup setup;
  setup.command_tail = p.tail;
  setup.input = p.input;
  MachineRun m = testsupport::run_com(sb.read("prog.com"), setup);
  EXPECT_TRUE(m.warm_boot()) << m.stop << "\n" << m.log;
  EXPECT_EQ(m.console, p.console);
  EXPECT_EQ(m.hl, p.status);
}

INSTANTIATE_TEST_SUITE_P(Zlcc, CPrograms, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return info.param.name; });

// The heap's module and its _GSINIT routine come only with malloc.
TEST(CProgramLink, TakesTheHeapOnlyWithMalloc) {
  Sandbox sb;
  sb.write("plain.c", "#include <stdio.h>\nint main(void) { puts(\"x\"); return 0; }\n");
  ASSERT_EQ(sb.run(ZLCC_PATH, {"plain.c"}).status, 0);
  const std::string sym = testsupport::to_string(sb.read("plain.sym"));
  EXPECT_EQ(sym.find("$MEMRY"), std::string::npos) << sym;
  EXPECT_EQ(sym.find("?gs"), std::string::npos) << sym;
}

// Two C names on one short name: the link is refused, naming both and their
// files. _collide_18764 and _collide_59200 are both stored as co~qr8b3 (the
// FNV-1a hash of each, low 25 bits, in base 32).
TEST(CProgramLink, RefusesTwoLongNamesOnOneShortName) {
  Sandbox sb;
  sb.write("a.c", "int collide_18764(void) { return 1; }\nint main(void) { return 0; }\n");
  sb.write("b.c", "int collide_59200(void) { return 2; }\n");
  RunResult r = sb.run(ZLCC_PATH, {"-o", "x.com", "a.c", "b.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("co~qr8b3"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("_collide_18764"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("_collide_59200"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("a.c"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("b.c"), std::string::npos) << r.errors;
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"a.c", "b.c"}));
}

// SDCC's assembly that zlas refuses (an area the object format cannot
// carry): zlas's message, then zlcc's, naming the C source and -S.
TEST(CProgramLink, AssemblyZlasRefusesIsNamedByItsCSource) {
  Sandbox sb;
  sb.write("odd.c",
           "int main(void) { return 0; }\n"
           "void odd(void) __naked { __asm\n .area _foo\n nop\n __endasm; }\n");
  sb.write("odd.com", "stale");
  RunResult r = sb.run(ZLCC_PATH, {"odd.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("error: area _foo is not carried by the object format"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("zlcc: error: zlas, assembling SDCC's assembly of odd.c (zlcc -S writes it): exit "
                          "status 1\n"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"odd.c"}));
}

// -c keeps the map of an object's long names beside it, and an object
// without long names keeps no earlier map.
TEST(CProgramLink, MinusCKeepsTheLongNamesBesideTheObject) {
  Sandbox sb;
  sb.write("f.c", "int a_long_function_name(void) { return 1; }\n");
  sb.write("g.c", "int g(void) { return 2; }\n");
  sb.write("g.names", "stale\n");
  RunResult r = sb.run(ZLCC_PATH, {"-c", "f.c", "g.c"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(sb.exists("f.o") && sb.exists("f.names") && sb.exists("g.o"));
  // g has no long names: no earlier map stays beside it (an empty one may).
  EXPECT_EQ(sb.exists("g.names") ? testsupport::to_string(sb.read("g.names")) : "", "");
  // _a_long_function_name: "a_", '~' and the FNV-1a hash's low 25 bits in base 32.
  EXPECT_NE(testsupport::to_string(sb.read("f.names")).find("global a_~r0cm1 _a_long_function_name\n"),
            std::string::npos)
      << testsupport::to_string(sb.read("f.names"));
}

// The bundled C example, built as the README builds it, prints the primes
// below its limit ten to a line; the expectation is counted here by trial
// division.
std::string primes_below(unsigned limit) {
  std::string text;
  unsigned count = 0;
  for (unsigned n = 2; n < limit; ++n) {
    bool prime = true;
    for (unsigned d = 2; d * d <= n; ++d)
      if (n % d == 0) prime = false;
    if (!prime) continue;
    char field[16];
    std::snprintf(field, sizeof field, "%6u", n);
    text += field;
    if (++count % 10 == 0) text += "\r\n";
  }
  if (count % 10 != 0) text += "\r\n";
  return text + std::to_string(count) + " primes below " + std::to_string(limit) + "\r\n";
}

TEST(CExample, TheSievePrintsThePrimesBelowItsLimit) {
  Sandbox sb;
  const std::string dir = std::string(SOURCE_DIR) + "/examples/sieve/";
  RunResult r = sb.run(ZLCC_PATH, {"-o", "sieve.com", dir + "sieve.c", dir + "util.c"});
  ASSERT_EQ(r.status, 0) << r.errors;
  for (const auto& [tail, limit] : {std::pair<std::string, unsigned>{"", 1000}, {" 5000", 5000}}) {
    MachineSetup setup;
    setup.command_tail = tail;
    setup.step_limit = 200'000'000;
    MachineRun m = testsupport::run_com(sb.read("sieve.com"), setup);
    EXPECT_TRUE(m.warm_boot()) << m.stop << "\n" << m.log;
    EXPECT_EQ(m.console, primes_below(limit)) << tail;
  }
  // Beyond what the table may hold: the message and status 1.
  MachineSetup setup;
  setup.command_tail = " 40000";
  MachineRun m = testsupport::run_com(sb.read("sieve.com"), setup);
  EXPECT_EQ(m.console, "the limit runs from 2 to 30000\r\n");
  EXPECT_EQ(m.hl, 1);
}

}  // namespace
