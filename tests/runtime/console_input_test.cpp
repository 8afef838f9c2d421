// Console input of the runtime library on the emulated 8080, with what is
// typed at the console: each call's line shows the echo, then A or BUF and
// the registers. The console echoes what it reads and ends an echoed line
// with CR alone.
#include <gtest/gtest.h>

#include "tests/runtime/runtime_program.h"

namespace runtime_test {
namespace {

TEST(ConsoleInput, GetcReadsOneCharacterAtATimeThen1AhAtTheEnd) {
  CallTable t;
  t.routine = "GETC";
  t.after = "CALL SHOWALL";
  t.input = "a";
  t.calls = {{"a letter", "1234H", "0D00EH", "0B00CH", "a|0061 1234 D00E B00C"},
             {"the end of the input", "1234H", "0D00EH", "0B00CH", "\x1A|001A 1234 D00E B00C"},
             {"still the end", "1234H", "0D00EH", "0B00CH", "\x1A|001A 1234 D00E B00C"},
             {"and again", "1234H", "0D00EH", "0B00CH", "\x1A|001A 1234 D00E B00C"}};
  expect_calls(t);
}

TEST(ConsoleInput, GetsStoresWhatFitsWithANulAndCountsIt) {
  const std::string long_line(300, 'x');
  CallTable t;
  t.routine = "GETS";
  t.after = "CALL SHOWBUF";
  t.data = "BIG:: DS 300\n";
  t.input = "hello\rtoolong\rabc\r\rdef\r" + long_line + "\r";
  t.calls = {{"a word", "BUF", "16", "0B00CH", "hello\r|hello.GHIJKLMNOP 0005 0010 B00C"},
             {"size 0 reads nothing", "BUF", "0", "0B00CH", "|ABCDEFGHIJKLMNOP 0000 0000 B00C"},
             {"size 4 keeps 3 characters", "BUF", "4", "0B00CH", "too\r|too.EFGHIJKLMNOP 0003 0004 B00C"},
             {"size 1 keeps only the NUL", "BUF", "1", "0B00CH", "\r|.BCDEFGHIJKLMNOP 0000 0001 B00C"},
             {"an empty line", "BUF", "16", "0B00CH", "\r|.BCDEFGHIJKLMNOP 0000 0010 B00C"},
             {"size 65535 is room for 255", "BUF+4", "0FFFFH", "0B00CH", "def\r|ABCDdef.IJKLMNOP 0003 FFFF B00C"},
             {"a long line stops at 255", "BIG", "0FFFFH", "0B00CH",
              std::string(255, 'x') + "\r|ABCDEFGHIJKLMNOP 00FF FFFF B00C"},
             {"the end of the input", "BUF", "16", "0B00CH", "\r|.BCDEFGHIJKLMNOP 0000 0010 B00C"}};
  expect_calls(t);
}

}  // namespace
}  // namespace runtime_test
