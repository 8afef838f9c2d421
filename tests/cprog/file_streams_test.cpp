// C's streams on CP/M files: programs of our own built by zlcc and run on
// zlrun over host files in a sandbox. Each case states the console output
// and every host file the run leaves, byte for byte, as literal bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/external_tools.h"
#include "tests/support/run_program.h"
#include "tests/support/zlrun_machine.h"

namespace {

using testsupport::Bytes;
using testsupport::RunResult;
using testsupport::Sandbox;
using testsupport::to_bytes;

using HostFile = std::pair<std::string, Bytes>;  // a path in the sandbox and its bytes

// A CP/M file's bytes: the data, then 1Ah up to a whole 128-byte record.
Bytes padded(const std::string& text) {
  // The loop tests the remainder before it adds anything, so an empty text stays empty and a text
  // of exactly 128 bytes gets no 1Ah at all. "made\r\n" has 6 bytes and gets 122 of them.
  Bytes b = to_bytes(text);
  while (b.size() % 128) b.push_back(0x1A);
  return b;
}

// Byte i holds i modulo 256, so 300 bytes run from 00h to FFh and then from 00h to 2Bh. The
// pattern contains 0Ah, 0Dh and 1Ah, the bytes that text mode treats specially, so a binary copy
// has to carry them through unchanged. In 300 bytes 0Ah stands at 10 and 266 and 0Dh at 13 and
// 269, which gives the "2 2" of CopyBinaryInWholeRecords.
Bytes counting_bytes(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

// The same filling as padded, for data that is already bytes. 300 bytes become 384 with 84 of 1Ah,
// and 40000 become 40064 with 64. These are also the character counts the binary copies print,
// because in binary the filler is read as data.
Bytes with_padding(Bytes b) {
  while (b.size() % 128) b.push_back(0x1A);
  return b;
}

// One row of the table in cases(). The rows are brace-initialised by position, so a field added,
// removed or moved here has to be matched in each row. A file the program only reads must stand
// both in before and in after, since the test compares the whole sandbox and not just the new
// files.
struct StreamCase {
  // Used as the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  std::string name;
  // Written to prog.c as it stands, and compiled afresh for each row, also where several rows
  // share one program.
  std::string source;
  // kCopy is given "b" here and compares it with "B", so the binary rows rely on the arguments
  // reaching main in upper case.
  std::vector<std::string> args;     // zlrun's arguments after the program
  // The test maps each folder named here to drive B, so a row has use for one at most.
  std::vector<std::string> folders;  // made before the run (other drives)
  std::vector<HostFile> before;      // host files the program finds
  // Compared as a whole. A '\n' the program prints arrives as "\r\n", so the lines here end in
  // both characters.
  std::string console;               // what it prints
  // Names are the host's, in upper case, whatever case the program passed to fopen; a file on the
  // second drive carries its folder, as in "bdir/NEW.TXT". The order within a row is free, because
  // the test sorts the names.
  std::vector<HostFile> after;       // every host file it leaves beside prog.com
};

// GoogleTest finds this function through the type's namespace and uses it to show a parameter.
// Without it a failure or a test listing would show the raw bytes of the struct in place of the
// row's name.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Copies argv[1] to argv[2], as text or (a third argument B) in binary,
// and prints the characters read, the '\n' and '\r' among them, and feof.
const char kCopy[] =
    "#include <stdio.h>\n"
    "#include <string.h>\n"
    "int main(int argc, char **argv) {\n"
    "  int binary = argc > 3 && strcmp(argv[3], \"B\") == 0;\n"
    "  FILE *in = fopen(argv[1], binary ? \"rb\" : \"r\");\n"
    "  FILE *out = fopen(argv[2], binary ? \"wb\" : \"w\");\n"
    "  unsigned n = 0, lf = 0, cr = 0;\n"
    "  int c;\n"
    "  if (!in || !out) { puts(\"no file\"); return 1; }\n"
    "  while ((c = fgetc(in)) != EOF) {\n"
    "    ++n;\n"
    "    if (c == '\\n') ++lf;\n"
    "    if (c == '\\r') ++cr;\n"
    "    if (fputc(c, out) != c) puts(\"fputc\");\n"
    "  }\n"
    "  printf(\"%u %u %u %d\\n\", n, lf, cr, feof(in) != 0);\n"
    "  if (fclose(in) || fclose(out)) puts(\"fclose\");\n"
    "  return 0;\n"
    "}\n";

// Lines, words and characters of a text file, as C reads it.
const char kWordCount[] =
    "#include <stdio.h>\n"
    "int main(int argc, char **argv) {\n"
    "  FILE *f = fopen(argv[1], \"r\");\n"
    "  unsigned lines = 0, words = 0, chars = 0;\n"
    "  int c, in_word = 0;\n"
    "  if (!f) { puts(\"no file\"); return 1; }\n"
    "  while ((c = getc(f)) != EOF) {\n"
    "    ++chars;\n"
    "    if (c == '\\n') ++lines;\n"
    "    if (c == ' ' || c == '\\t' || c == '\\n') in_word = 0;\n"
    "    else if (!in_word) { in_word = 1; ++words; }\n"
    "  }\n"
    "  printf(\"%u %u %u\\n\", lines, words, chars);\n"
    "  return 0;\n"
    "}\n";

// Sorts the lines of argv[1] into argv[2] (strcmp's order).
const char kSort[] =
    "#include <stdio.h>\n"
    "#include <stdlib.h>\n"
    "#include <string.h>\n"
    "static char *lines[100];\n"
    "static int cmp(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }\n"
    "int main(int argc, char **argv) {\n"
    "  FILE *in = fopen(argv[1], \"r\"), *out;\n"
    "  char buf[80];\n"
    "  int n = 0, i;\n"
    "  if (argc < 3 || !in) return 1;\n"
    "  while (n < 100 && fgets(buf, sizeof buf, in)) {\n"
    "    lines[n] = malloc(strlen(buf) + 1);\n"
    "    strcpy(lines[n++], buf);\n"
    "  }\n"
    "  fclose(in);\n"
    "  qsort(lines, n, sizeof lines[0], cmp);\n"
    "  out = fopen(argv[2], \"w\");\n"
    "  for (i = 0; i < n; ++i) fputs(lines[i], out);\n"
    "  printf(\"%d\\n\", n);\n"
    "  return fclose(out);\n"
    "}\n";

// A drive that no folder stands for: nothing opens, is made or goes.
const char kNoDrive[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  printf(\"%d\", fopen(\"b:x.txt\", \"w\") != NULL);\n"
    "  printf(\" %d\", fopen(\"b:x.txt\", \"a\") != NULL);\n"
    "  printf(\" %d\", fopen(\"b:x.txt\", \"r+\") != NULL);\n"
    "  printf(\" %d\", remove(\"b:x.txt\") != 0);\n"
    "  printf(\" %d\\n\", rename(\"b:x.txt\", \"b:y.txt\") != 0);\n"
    "  return 0;\n"
    "}\n";

// "a" twice on LOG.TXT (the second "a+", read from the start, and still
// written at the end), and "a" on a file that is not there.
const char kAppend[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  FILE *f = fopen(\"log.txt\", \"a\");\n"
    "  fputs(\"second\\n\", f);\n"
    "  fclose(f);\n"
    "  f = fopen(\"log.txt\", \"a+\");\n"
    "  fseek(f, 0, SEEK_SET);\n"
    "  printf(\"%c\", fgetc(f));\n"
    "  fputs(\"third\\n\", f);\n"
    "  printf(\" %ld\\n\", ftell(f));\n"
    "  fclose(f);\n"
    "  f = fopen(\"new.txt\", \"a\");\n"
    "  fputs(\"made\\n\", f);\n"
    "  return fclose(f);\n"
    "}\n";

// 20 records of 12 bytes (int, char[6], long: SDCC packs them) through a
// "w+b" stream, read back and rewritten by position.
const char kStructs[] =
    "#include <stdio.h>\n"
    "struct item { int id; char name[6]; long value; };\n"
    "static struct item it;\n"
    "static struct item three[3];\n"
    "static long value = -5;\n"
    "int main(void) {\n"
    "  FILE *f = fopen(\"items.dat\", \"w+b\");\n"
    "  int i;\n"
    "  for (i = 0; i < 20; ++i) {\n"
    "    it.id = i;\n"
    "    sprintf(it.name, \"n%02d\", i);\n"
    "    it.value = value;\n"
    "    value += 1000;\n"
    "    if (fwrite(&it, sizeof it, 1, f) != 1) puts(\"fwrite\");\n"
    "  }\n"
    "  printf(\"%u %ld\", sizeof it, ftell(f));\n"
    "  fseek(f, 7L * sizeof it, SEEK_SET);\n"
    "  fread(&it, sizeof it, 1, f);\n"
    "  printf(\" %d %s %ld %ld\", it.id, it.name, it.value, ftell(f));\n"
    "  fseek(f, -(long)sizeof it, SEEK_CUR);\n"
    "  it.value = -1;\n"
    "  fwrite(&it, sizeof it, 1, f);\n"
    "  fseek(f, 0, SEEK_END);\n"
    "  printf(\" %ld\", ftell(f));\n"
    "  fseek(f, 19L * sizeof it, SEEK_SET);\n"
    "  i = fread(three, sizeof it, 3, f);\n"
    "  printf(\" %d %d %d\", i, three[0].id, feof(f) != 0);\n"
    "  rewind(f);\n"
    "  i = fread(three, sizeof it, 3, f);\n"
    "  printf(\" %d %d %ld\\n\", i, three[2].id, three[1].value);\n"
    "  return fclose(f);\n"
    "}\n";

// Builds the file kStructs should leave, one 12-byte record for each i: a two-byte id with its low
// byte first, six bytes of name, four bytes of value. It is built by hand, byte by byte, and not
// from a host struct, since the host's compiler may pad and size the members in another way.
Bytes items_file() {
  Bytes b;
  for (int i = 0; i < 20; ++i) {
    // The program starts at -5 and adds 1000 after each item, so item 1 holds 995 and item 19
    // holds 18995. Item 7 is read back as 6995, then written over with -1 after a seek of one item
    // backwards, and the later reads leave it alone.
    const int32_t value = i == 7 ? -1 : 1000 * i - 5;
    b.push_back(static_cast<uint8_t>(i));
    // The high byte of the id, zero because the ids end at 19.
    b.push_back(0);
    // sprintf writes only four of the six bytes, "n07" and its null for item 7. The last two are
    // zero because the program's item is static and nothing else stores into them.
    const char name[6] = {'n', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0, 0, 0};
    b.insert(b.end(), name, name + 6);
    // Low byte first, as the Z80 stores a long. The cast to unsigned comes before the shift so
    // that a negative value gives its two's complement bytes: -5 is FFFFFFFBh and is written FB FF
    // FF FF, while 995 is 3E3h and is written E3 03 00 00.
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k)));
  }
  // 20 items of 12 bytes make 240, filled to 256. The console line of the row depends on this
  // filling: SEEK_END gives 256, and a read of three items from 228 finds only 28 bytes, so it
  // returns 2 whole items and sets feof.
  return with_padding(b);
}

// fwrite and fread of blocks that start inside a record and cross two
// more, a short last item, and a block appended in binary mode.
const char kBlocks[] =
    "#include <stdio.h>\n"
    "static unsigned char block[300], back[300];\n"
    "int main(void) {\n"
    "  FILE *f = fopen(\"blocks.dat\", \"w+b\");\n"
    "  unsigned i, n, same = 1;\n"
    "  for (i = 0; i < 300; ++i) block[i] = (unsigned char)(i * 7);\n"
    "  fputs(\"head:\", f);\n"
    "  n = fwrite(block, 1, 300, f);\n"
    "  printf(\"%u %ld\", n, ftell(f));\n"
    "  fseek(f, 5, SEEK_SET);\n"
    "  n = fread(back, 100, 3, f);\n"
    "  for (i = 0; i < 300; ++i) if (back[i] != block[i]) same = 0;\n"
    "  printf(\" %u %d %ld\", n, same, ftell(f));\n"
    "  n = fread(back, 50, 3, f);\n"
    "  printf(\" %u %d %u\", n, feof(f) != 0, back[0]);\n"
    "  fclose(f);\n"
    "  f = fopen(\"blocks.dat\", \"ab\");\n"
    "  n = fwrite(\"tail\", 2, 2, f);\n"
    "  printf(\" %u %ld\\n\", n, ftell(f));\n"
    "  return fclose(f);\n"
    "}\n";

// The file kBlocks should leave: two parts, each filled to whole records, 384 bytes and then 128.
// The program reads inside the filler of the first part: from 305 only 79 bytes are left, so fread
// of three items of 50 returns 1, feof is set, and the first byte read is 26, which is 1Ah.
Bytes blocks_file() {
  Bytes b = to_bytes("head:");
  // The same sequence the program computes, cut to a byte: i = 36 gives 252, and i = 37 gives 259,
  // stored as 3.
  for (unsigned i = 0; i < 300; ++i) b.push_back(static_cast<uint8_t>(i * 7));
  // The filling has to come before the tail. A binary stream takes the 1Ah bytes for data, so "ab"
  // starts at 384 and not at 305, and ftell after the four bytes of "tail" is 388. In text mode
  // the append would start at the first 1Ah instead, as the AppendAtTheCtrlZ row shows.
  b = with_padding(b);
  const Bytes tail = padded("tail");
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// "r+b": bytes changed inside records 0 and 1 of a 300-byte file.
const char kUpdateBinary[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  FILE *f = fopen(\"data.bin\", \"r+b\");\n"
    "  int i;\n"
    "  fseek(f, 130, SEEK_SET);\n"
    "  fputc('X', f);\n"
    "  fputc('Y', f);\n"
    "  fseek(f, 10, SEEK_SET);\n"
    "  printf(\"%c\", fgetc(f));\n"
    "  fputs(\"AB\", f);\n"
    "  fseek(f, 131, SEEK_SET);\n"
    "  i = fgetc(f);\n"
    "  printf(\"%c %ld\\n\", i, ftell(f));\n"
    "  return fclose(f);\n"
    "}\n";

// The alphabet over and over, so a character read back tells its position modulo 26: byte 10 is
// 'k', the letter kUpdateBinary prints first.
Bytes letters(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>('a' + i % 26);
  return b;
}

// The result is 300 bytes long and not filled. The program writes only in records 0 and 1, bytes 0
// to 255, so the short third record with its 44 bytes has to stay as the host had it.
Bytes letters_updated() {
  Bytes b = letters(300);
  // The program seeks to 10 and reads one character, which moves the position to 11; "AB"
  // therefore lands at 11 and 12, with no fseek between the read and the write.
  b[11] = 'A';
  b[12] = 'B';
  // Written first, at 130 and 131 in record 1, before the program goes back to record 0. It then
  // returns to 131 and expects 'Y' and a position of 132, so the change to record 1 must survive
  // the visit to another record.
  b[130] = 'X';
  b[131] = 'Y';
  return b;
}

// "r+" in text mode: a line read, the next one written over, no fseek
// between them.
const char kUpdateText[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  char line[20];\n"
    "  FILE *f = fopen(\"greet.txt\", \"r+\");\n"
    "  fgets(line, sizeof line, f);\n"
    "  fputs(\"WORLD\", f);\n"
    "  printf(\"%s\", line);\n"
    "  return fclose(f);\n"
    "}\n";

// fgets with room for four characters at a time.
const char kShortLines[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  char buf[5], *p;\n"
    "  FILE *f = fopen(\"lines.txt\", \"r\");\n"
    "  while (fgets(buf, sizeof buf, f)) {\n"
    "    putchar('[');\n"
    "    for (p = buf; *p; ++p) putchar(*p == '\\n' ? '$' : *p);\n"
    "    putchar(']');\n"
    "  }\n"
    "  printf(\" %d\\n\", fgets(buf, 1, f) == buf && buf[0] == 0);\n"
    "  return 0;\n"
    "}\n";

const char kRemoveRename[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  printf(\"%d\", rename(\"a.txt\", \"c.txt\") != 0);\n"
    "  printf(\" %d\", rename(\"b.txt\", \"c.txt\") != 0);\n"
    "  printf(\" %d\", rename(\"none.txt\", \"d.txt\") != 0);\n"
    "  printf(\" %d\", rename(\"c.txt\", \"bad*.txt\") != 0);\n"
    "  printf(\" %d\", rename(\"c.txt\", \"b:c.txt\") != 0);\n"
    "  printf(\" %d\", remove(\"b.txt\") != 0);\n"
    "  printf(\" %d\", remove(\"b.txt\") != 0);\n"
    "  printf(\" %d\", remove(\"*.txt\") != 0);\n"
    "  printf(\" %d\", remove(\"?.txt\") != 0);\n"
    "  printf(\" %d\\n\", remove(\"waytoolong.txt\") != 0);\n"
    "  return 0;\n"
    "}\n";

// fopen with names and modes CP/M or C refuses, one missing file, and two
// good names; 1 for a stream.
const char kNames[] =
    "#include <stdio.h>\n"
    "static const char *const names[] = {\n"
    "  \"toolong12.txt\", \"a.txtx\", \"a b\", \"*.txt\", \"a?.txt\", \"q:x.txt\", \"\", \"x.y.z\",\n"
    "  \"b:\", \":x\", \"a<b.txt\", \".txt\", \"tab\\t.txt\"};\n"
    "static const char *const modes[] = {\"z\", \"rw\", \"r++\", \"\", \"wbb\", \"ab+b\"};\n"
    "int main(void) {\n"
    "  unsigned i;\n"
    "  printf(\"%d\", fopen(\"missing.txt\", \"r\") != NULL);\n"
    "  for (i = 0; i < sizeof names / sizeof names[0]; ++i) printf(\" %d\", fopen(names[i], \"w\") != NULL);\n"
    "  for (i = 0; i < sizeof modes / sizeof modes[0]; ++i) printf(\" %d\", fopen(\"m.txt\", modes[i]) != NULL);\n"
    "  printf(\" %d\", fopen(\"x.\", \"w\") != NULL);\n"
    "  printf(\" %d\\n\", fopen(\"A:p.q\", \"wb+\") != NULL);\n"
    "  return 0;\n"
    "}\n";

// FOPEN_MAX streams at once, the console's three among them; the files are
// left for exit to close.
const char kOpenMax[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  FILE *f[6];\n"
    "  char name[8];\n"
    "  int i;\n"
    "  printf(\"%d\", FOPEN_MAX);\n"
    "  for (i = 0; i < 6; ++i) {\n"
    "    sprintf(name, \"f%d.txt\", i);\n"
    "    f[i] = fopen(name, \"w\");\n"
    "    printf(\" %d\", f[i] != NULL);\n"
    "  }\n"
    "  printf(\" %d\", fclose(f[0]));\n"
    "  f[5] = fopen(\"f5.txt\", \"w\");\n"
    "  printf(\" %d\\n\", f[5] != NULL);\n"
    "  for (i = 1; i < 6; ++i) fprintf(f[i], \"%d\\n\", i);\n"
    "  return 0;\n"
    "}\n";

// B: is another folder.
const char kDrives[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  FILE *in = fopen(\"b:data.txt\", \"r\");\n"
    "  FILE *out = fopen(\"out.txt\", \"w\");\n"
    "  FILE *made = fopen(\"B:NEW.TXT\", \"w\");\n"
    "  int c;\n"
    "  while ((c = fgetc(in)) != EOF) fputc(c, out);\n"
    "  fputs(\"on b\\n\", made);\n"
    "  printf(\"%d\\n\", fopen(\"data.txt\", \"r\") != NULL);\n"
    "  fclose(in);\n"
    "  fclose(out);\n"
    "  return fclose(made);\n"
    "}\n";

// exit from inside a function, every file still open.
const char kExit[] =
    "#include <stdio.h>\n"
    "#include <z80link.h>\n"
    "static void finish(void) { exit(3); }\n"
    "int main(void) {\n"
    "  FILE *f = fopen(\"end.txt\", \"w\");\n"
    "  FILE *g = fopen(\"bin.dat\", \"wb\");\n"
    "  FILE *r = fopen(\"in.txt\", \"r\");\n"
    "  int i;\n"
    "  for (i = 0; i < 300; ++i) fputc('0' + i % 10, f);\n"
    "  fputs(\"\\n\", f);\n"
    "  fwrite(\"xyz\", 1, 3, g);\n"
    "  putchar(fgetc(r));\n"
    "  finish();\n"
    "  return 0;\n"
    "}\n";

// fprintf's result counts the characters C writes, with '\n' as one. The line has 61 characters
// and the newline, so the program prints 62, while the file holds 63 bytes before its filler
// because of the added CR. Text sent to stderr is expected on the console between the two pieces
// written to stdout, in the order of the calls.
const char kPrint[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  FILE *f = fopen(\"nums.txt\", \"w\");\n"
    "  int n = fprintf(f, \"%d %u %x %X %ld %lu %s %c|%5d|%-4d|%04x\\n\", -123, 65535u, 0xbeef, 0xbeef,\n"
    "                  -100000L, 4000000000UL, \"str\", 'c', 42, 7, 0x1f);\n"
    "  fprintf(stdout, \"%d chars\\n\", n);\n"
    "  fprintf(stderr, \"to stderr %d\\n\", 2);\n"
    "  fputs(\"via fputs\\n\", stdout);\n"
    "  return fclose(f);\n"
    "}\n";

// A disk that fills and a directory that is full, as the system reports
// them: the program's own bdos (in place of rt.lib's) refuses the third
// record written to B.DAT and then every make, and passes the rest on.
const char kDiskFull[] =
    "#include <stdio.h>\n"
    "static unsigned char full, no_directory;\n"
    "static unsigned writes;\n"
    "static unsigned char system_call(unsigned char function, unsigned int de) __naked {\n"
    "  function; de;\n"
    "  __asm\n"
    "    ld c, a\n"
    "    push ix\n"
    "    push iy\n"
    "    call 5\n"
    "    pop iy\n"
    "    pop ix\n"
    "    ret\n"
    "  __endasm;\n"
    "}\n"
    "unsigned char bdos(unsigned char function, unsigned int de) {\n"
    "  if (function == 34 && full && writes++ >= 2) return 2;\n"
    "  if (function == 22 && no_directory) return 0xFF;\n"
    "  return system_call(function, de);\n"
    "}\n"
    "int main(void) {\n"
    "  FILE *a = fopen(\"a.txt\", \"w\"), *b;\n"
    "  unsigned n = 0;\n"
    "  int r;\n"
    "  fputs(\"kept\\n\", a);\n"
    "  fclose(a);\n"
    "  full = 1;\n"
    "  b = fopen(\"b.dat\", \"wb\");\n"
    "  while (fputc('x', b) != EOF) ++n;\n"
    "  r = ferror(b) != 0;\n"
    "  printf(\"%u %d\", n, r);\n"
    "  r = fputc('y', b) == EOF;\n"
    "  printf(\" %d %d\", r, fclose(b));\n"
    "  no_directory = 1;\n"
    "  printf(\" %d\", fopen(\"c.txt\", \"w\") != NULL);\n"
    "  printf(\" %d\\n\", fopen(\"a.txt\", \"a\") != NULL);\n"
    "  return 0;\n"
    "}\n";

// Reads and writes by turns inside one record of a "w+b" stream, no fseek
// between them.
const char kTurns[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  FILE *f = fopen(\"rw.dat\", \"w+b\");\n"
    "  int a, b, c;\n"
    "  fputs(\"abcdef\", f);\n"
    "  a = fgetc(f);\n"
    "  fseek(f, 1, SEEK_SET);\n"
    "  b = fgetc(f);\n"
    "  fputc('Y', f);\n"
    "  c = fgetc(f);\n"
    "  fseek(f, 0, SEEK_END);\n"
    "  printf(\"%d %c %c %ld\\n\", a, b, c, ftell(f));\n"
    "  return fclose(f);\n"
    "}\n";

// fflush, fgetpos and fsetpos, and the positions fseek refuses.
const char kPositions[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  FILE *f = fopen(\"p.dat\", \"w+b\");\n"
    "  fpos_t p;\n"
    "  int r;\n"
    "  fputs(\"0123456789\", f);\n"
    "  r = fgetpos(f, &p);\n"
    "  fputs(\"abc\", f);\n"
    "  printf(\"%d %ld %d\", r, (long)p, fflush(f));\n"
    "  printf(\" %d\", fflush(NULL));\n"
    "  r = fsetpos(f, &p);\n"
    "  printf(\" %d %c\", r, fgetc(f));\n"
    "  r = fseek(f, -1, SEEK_SET);\n"
    "  printf(\" %d %ld\", r, ftell(f));\n"
    "  r = fseek(f, 0, 7);\n"
    "  printf(\" %d %ld\", r, ftell(f));\n"
    "  r = fseek(f, -3, SEEK_END);\n"
    "  printf(\" %d %ld\", r, ftell(f));\n"
    "  r = fseek(stdout, 0, SEEK_SET);\n"
    "  printf(\" %d %ld %d\\n\", r, ftell(stdin), fflush(stdout));\n"
    "  return fclose(f);\n"
    "}\n";

// The flags: reading a write stream, writing a read stream, ungetc, feof.
const char kFlags[] =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "  FILE *f = fopen(\"t.txt\", \"w\");\n"
    "  int a, b;\n"
    "  printf(\"%d\", fgetc(f) == EOF && ferror(f) != 0);\n"
    "  clearerr(f);\n"
    "  printf(\" %d\", ferror(f) != 0);\n"
    "  fputs(\"ab\\n\", f);\n"
    "  fclose(f);\n"
    "  f = fopen(\"t.txt\", \"r\");\n"
    "  printf(\" %d\", fputc('x', f) == EOF && ferror(f) != 0);\n"
    "  clearerr(f);\n"
    "  a = fgetc(f);\n"
    "  printf(\" %c%c\", a, ungetc('Q', f));\n"
    "  a = fgetc(f);\n"
    "  b = fgetc(f);\n"
    "  printf(\"%c%c\", a, b);\n"
    "  a = ungetc('1', f);\n"
    "  b = ungetc('2', f);\n"
    "  printf(\" %c %d\", a, b == EOF);\n"
    "  a = fgetc(f);\n"
    "  b = fgetc(f);\n"
    "  printf(\" %c%d\", a, b);\n"
    "  a = fgetc(f);\n"
    "  printf(\" %d %d %d\", a == EOF, feof(f) != 0, ferror(f) != 0);\n"
    "  ungetc('z', f);\n"
    "  a = fgetc(f);\n"
    "  b = feof(f) != 0;\n"
    "  printf(\" %d%c %d\\n\", b, a, fgetc(f) == EOF);\n"
    "  return fclose(f);\n"
    "}\n";

// The whole table, built once when the suite is instantiated. Inputs shared by several rows or too
// long to write out are made first; the numbers in the console strings are worked out by hand from
// C's rules and the 128-byte record, so a change to a program or an input needs its row worked out
// again.
std::vector<StreamCase> cases() {
  // The CR is byte 127, the last of record 0, and the LF is byte 128, the first of record 1, so
  // the pair has to be joined across two records. The 1Ah ends the text before "hidden". A text
  // read gives 127 letters, one '\n' and 100 letters: 228 characters, one newline and no CR.
  const std::string crossing = std::string(127, 'a') + "\r\n" + std::string(100, 'b') + "\x1a" + "hidden\r\n";
  // Exactly 128 bytes with no 1Ah, so reading has to stop at the end of the file itself, after 126
  // letters and one '\n'. In the append row the new text starts at 128, and "second\r\n" and
  // "third\r\n" add 8 and 7 bytes, which gives the printed 143.
  const std::string full = std::string(126, 'x') + "\r\n";
  std::string words;
  for (int i = 0; i < 50; ++i) words += "word word\r\n";
  // Some numbers need a trace. With the disk full, two records go out, 127 more characters are
  // accepted into the third, and the next one forces the refused write: 256 + 127 = 383, with 256
  // bytes left in B.DAT. With FOPEN_MAX at 8 and three streams taken by the console, five files
  // open and the sixth is refused until one is closed. In ReadsAndWritesByTurns the character
  // after "abcdef" is 26, the 1Ah that fills the record.
  return {
      {"CopyTextWithCrLfAndALoneCr",
       kCopy,
       {"in.txt", "out.txt"},
       {},
       {{"IN.TXT", to_bytes("one\r\ntwo\rthree\r\n\r\nlast line without end")}},
       "36 3 1 1\r\n",
       {{"IN.TXT", to_bytes("one\r\ntwo\rthree\r\n\r\nlast line without end")},
        {"OUT.TXT", padded("one\r\ntwo\rthree\r\n\r\nlast line without end")}}},
      {"CopyTextEndsAtTheFirstCtrlZ",
       kCopy,
       {"in.txt", "out.txt"},
       {},
       {{"IN.TXT", to_bytes(crossing)}},
       "228 1 0 1\r\n",
       {{"IN.TXT", to_bytes(crossing)}, {"OUT.TXT", padded(std::string(127, 'a') + "\r\n" + std::string(100, 'b'))}}},
      {"CopyTextOfAWholeRecord",
       kCopy,
       {"in.txt", "out.txt"},
       {},
       {{"IN.TXT", to_bytes(full)}},
       "127 1 0 1\r\n",
       {{"IN.TXT", to_bytes(full)}, {"OUT.TXT", to_bytes(full)}}},
      {"CopyTextEndingInACr",
       kCopy,
       {"in.txt", "out.txt"},
       {},
       {{"IN.TXT", to_bytes("a\r")}},
       "2 0 1 1\r\n",
       {{"IN.TXT", to_bytes("a\r")}, {"OUT.TXT", padded("a\r")}}},
      {"CopyEmptyText",
       kCopy,
       {"in.txt", "out.txt"},
       {},
       {{"IN.TXT", {}}},
       "0 0 0 1\r\n",
       {{"IN.TXT", {}}, {"OUT.TXT", {}}}},
      {"CopyBinaryInWholeRecords",
       kCopy,
       {"in.dat", "out.dat", "b"},
       {},
       {{"IN.DAT", counting_bytes(300)}},
       "384 2 2 1\r\n",
       {{"IN.DAT", counting_bytes(300)}, {"OUT.DAT", with_padding(counting_bytes(300))}}},
      {"CopyBinaryOverExtents",
       kCopy,
       {"in.dat", "out.dat", "b"},
       {},
       {{"IN.DAT", counting_bytes(40000)}},
       "40064 157 157 1\r\n",
       {{"IN.DAT", counting_bytes(40000)}, {"OUT.DAT", with_padding(counting_bytes(40000))}}},
      {"CopyEmptyBinary",
       kCopy,
       {"in.dat", "out.dat", "b"},
       {},
       {{"IN.DAT", {}}},
       "0 0 0 1\r\n",
       {{"IN.DAT", {}}, {"OUT.DAT", {}}}},
      {"WordCount",
       kWordCount,
       {"text.txt"},
       {},
       {{"TEXT.TXT", to_bytes("the quick  brown\r\nfox\tjumps\r\n\r\nover")}},
       "3 6 32\r\n",
       {{"TEXT.TXT", to_bytes("the quick  brown\r\nfox\tjumps\r\n\r\nover")}}},
      {"WordCountOverRecords",
       kWordCount,
       {"text.txt"},
       {},
       {{"TEXT.TXT", to_bytes(words)}},
       "50 100 500\r\n",
       {{"TEXT.TXT", to_bytes(words)}}},
      {"SortLines",
       kSort,
       {"fruit.txt", "sorted.txt"},
       {},
       {{"FRUIT.TXT", to_bytes("pear\r\napple\r\nfig\r\nbanana\r\ncherry\r\nApple\r\nlast")}},
       "7\r\n",
       {{"FRUIT.TXT", to_bytes("pear\r\napple\r\nfig\r\nbanana\r\ncherry\r\nApple\r\nlast")},
        {"SORTED.TXT", padded("Apple\r\napple\r\nbanana\r\ncherry\r\nfig\r\nlastpear\r\n")}}},
      {"ADriveWithoutAFolder", kNoDrive, {}, {}, {}, "0 0 0 1 1\r\n", {}},
      {"AppendAtTheCtrlZ",
       kAppend,
       {},
       {},
       {{"LOG.TXT", to_bytes("first\r\n")}},
       "f 22\r\n",
       {{"LOG.TXT", padded("first\r\nsecond\r\nthird\r\n")}, {"NEW.TXT", padded("made\r\n")}}},
      {"AppendBehindAWholeRecord",
       kAppend,
       {},
       {},
       {{"LOG.TXT", to_bytes(full)}},
       "x 143\r\n",
       {{"LOG.TXT", padded(full + "second\r\nthird\r\n")}, {"NEW.TXT", padded("made\r\n")}}},
      {"StructsByPosition",
       kStructs,
       {},
       {},
       {},
       "12 240 7 n07 6995 96 256 2 19 1 3 2 995\r\n",
       {{"ITEMS.DAT", items_file()}}},
      {"BlocksAcrossRecords", kBlocks, {}, {}, {}, "300 305 3 1 305 1 1 26 2 388\r\n", {{"BLOCKS.DAT", blocks_file()}}},
      {"UpdateInsideRecords",
       kUpdateBinary,
       {},
       {},
       {{"DATA.BIN", letters(300)}},
       "kY 132\r\n",
       {{"DATA.BIN", letters_updated()}}},
      {"UpdateText",
       kUpdateText,
       {},
       {},
       {{"GREET.TXT", to_bytes("hello\r\nworld\r\n")}},
       "hello\r\n",
       {{"GREET.TXT", padded("hello\r\nWORLD\r\n")}}},
      {"FgetsWithAShortBuffer",
       kShortLines,
       {},
       {},
       {{"LINES.TXT", to_bytes("abcdefghij\r\nxy\r\n\r\nz")}},
       "[abcd][efgh][ij$][xy$][$][z] 1\r\n",
       {{"LINES.TXT", to_bytes("abcdefghij\r\nxy\r\n\r\nz")}}},
      {"RemoveAndRename",
       kRemoveRename,
       {},
       {},
       {{"A.TXT", to_bytes("a\r\n")}, {"B.TXT", to_bytes("b\r\n")}},
       "0 1 1 1 1 0 1 1 1 1\r\n",
       {{"C.TXT", to_bytes("a\r\n")}}},
      {"NamesAndModes",
       kNames,
       {},
       {},
       {},
       "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1\r\n",
       {{"X", {}}, {"P.Q", {}}}},
      {"OpenMax",
       kOpenMax,
       {},
       {},
       {},
       "8 1 1 1 1 1 0 0 1\r\n",
       {{"F0.TXT", {}},
        {"F1.TXT", padded("1\r\n")},
        {"F2.TXT", padded("2\r\n")},
        {"F3.TXT", padded("3\r\n")},
        {"F4.TXT", padded("4\r\n")},
        {"F5.TXT", padded("5\r\n")}}},
      {"SecondDrive",
       kDrives,
       {},
       {"bdir"},
       {{"bdir/DATA.TXT", to_bytes("from b\r\n")}},
       "0\r\n",
       {{"OUT.TXT", padded("from b\r\n")},
        {"bdir/DATA.TXT", to_bytes("from b\r\n")},
        {"bdir/NEW.TXT", padded("on b\r\n")}}},
      {"ExitClosesTheFiles",
       kExit,
       {},
       {},
       {{"IN.TXT", to_bytes("q")}},
       "q",
       {{"IN.TXT", to_bytes("q")},
        {"END.TXT", padded([] {
           // Repeats what kExit writes, 300 digits as 30 runs of ten and then a line end. That
           // makes 302 bytes, which padded fills to 384. The program never calls fclose, so the
           // last part of END.TXT and the three bytes of BIN.DAT reach the disk only if exit
           // closes the streams.
           std::string s;
           for (int i = 0; i < 30; ++i) s += "0123456789";
           return s + "\r\n";
         }())},
        {"BIN.DAT", padded("xyz")}}},
      {"FprintfToAFileAndTheConsole",
       kPrint,
       {},
       {},
       {},
       "62 chars\r\nto stderr 2\r\nvia fputs\r\n",
       {{"NUMS.TXT", padded("-123 65535 beef BEEF -100000 4000000000 str c|   42|7   |001f\r\n")}}},
      {"DiskAndDirectoryFull",
       kDiskFull,
       {},
       {},
       {},
       "383 1 1 -1 0 1\r\n",
       {{"A.TXT", padded("kept\r\n")}, {"B.DAT", Bytes(256, 'x')}}},
      {"ReadsAndWritesByTurns", kTurns, {}, {}, {}, "26 b d 128\r\n", {{"RW.DAT", padded("abYdef")}}},
      {"FlushAndPositions",
       kPositions,
       {},
       {},
       {},
       "0 10 0 0 0 a -1 11 -1 11 0 125 -1 -1 0\r\n",
       {{"P.DAT", padded("0123456789abc")}}},
      {"Flags", kFlags, {}, {}, {}, "1 0 1 aQQb 1 1 110 1 1 0 0z 1\r\n", {{"T.TXT", padded("ab\r\n")}}},
  };
}

// Holds no state; it only ties the test body below to the row type. Each row runs as a test of its
// own, with its own sandboxes.
class FileStreams : public ::testing::TestWithParam<StreamCase> {};

// Builds the row's program in one sandbox, runs it in a second one, then compares the console and
// the complete set of files left there.
TEST_P(FileStreams, LeaveExactlyTheseFiles) {
  const StreamCase& c = GetParam();
  // Asserted first, so that a missing emulator is reported with the package it needs and not as a
  // failed run further down.
  ASSERT_TRUE(testsupport::installed(testsupport::kZlrun, "libz80ex-dev, to build zlrun"));
  // The build has a folder of its own because it leaves prog.c and further output of zlcc there.
  // In the folder of the run they would count as files the program left and break the last
  // comparison.
  Sandbox build;
  build.write("prog.c", c.source);
  // CLIB80 is unset so that a value in the tester's environment cannot send zlcc to other
  // libraries than those it finds itself.
  RunResult r = build.run(ZLCC_PATH, {"-o", "prog.com", "prog.c"}, {{"CLIB80", testsupport::kUnset}});
  // Must stop the test here, since without a program there is nothing to copy into the second
  // sandbox.
  ASSERT_EQ(r.status, 0) << r.errors;

  // Starts empty and receives only the program, the row's folders and its host files, so what is
  // found in it after the run is either known or made by the program.
  Sandbox sb;
  sb.write("prog.com", build.read("prog.com"));
  // A folder is made even if no file of the row lies in it, because zlrun is told of it as a drive
  // below.
  for (const std::string& folder : c.folders) std::filesystem::create_directory(sb.path(folder));
  for (const auto& [name, bytes] : c.before) sb.write(name, bytes);
  std::vector<std::string> args;
  // zlrun's own options go in before the program's name; what follows the name belongs to the
  // program. For SecondDrive the whole list becomes --drive, B=bdir, prog.
  for (const std::string& folder : c.folders) args.insert(args.end(), {"--drive", "B=" + folder});
  args.push_back("prog");
  args.insert(args.end(), c.args.begin(), c.args.end());
  r = sb.run(testsupport::kZlrun, args);
  // This is zlrun's status and not the value the program ends with: kExit calls exit(3), and its
  // row still expects 0 here.
  EXPECT_EQ(r.status, 0) << r.errors;
  // Whatever the program sends to stderr is expected in the output with the rest of the console,
  // so text here could only come from zlrun itself.
  EXPECT_EQ(r.errors, "");
  // Positions in these strings count the filler of the last record. In FlushAndPositions the 13
  // bytes written make a file of 128, so a seek to 3 before the end gives 125, and the refused
  // seeks before it leave the position at 11.
  EXPECT_EQ(r.output, c.console);

  // Every file the run leaves, in the sandbox and its folders (the drives).
  std::vector<std::string> expected{"prog.com"};
  // Does two things at once: it checks the contents of each file the row names, and it gathers the
  // names for the comparison of the whole set.
  for (const auto& [name, bytes] : c.after) {
    expected.push_back(name);
    // Asserted before the read, so a file that was not made is reported by its name. The test then
    // ends, and later files of the row are not compared.
    ASSERT_TRUE(sb.exists(name)) << name;
    EXPECT_EQ(sb.read(name), bytes) << name;
  }
  // files() gives its names in sorted order, while the rows list theirs as suits the reader.
  // Sorting by byte value puts the upper-case names before "prog.com".
  std::sort(expected.begin(), expected.end());
  // The loop above finds missing or wrong files; this finds the ones too many, such as an A.TXT
  // still there after its rename or a file made by an fopen that should have been refused. Only
  // files are listed, so a drive's folder does not appear by itself.
  EXPECT_EQ(sb.files(), expected);
}

// Takes the test's name from the row, which gives names such as
// Zlcc/FileStreams.LeaveExactlyTheseFiles/CopyEmptyText that can be picked with a filter. Without
// the function the rows would be numbered, and a new row in the middle would shift the numbers.
INSTANTIATE_TEST_SUITE_P(Zlcc, FileStreams, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
