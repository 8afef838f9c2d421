// An image that cannot be read where a range lies: a failed seek or read
// ends the run with its message after the records of the bytes read so far,
// and no end record.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "romcv/hex_writer.h"
#include "romcv/romcv_state.h"
#include "tests/romcv/fixture.h"

namespace romcv_test {
namespace {

std::string contents(std::FILE* f) {
  std::string text;
  std::rewind(f);
  for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(ch));
  return text;
}

// Standard input is a pipe here, on which no seek succeeds: with the base
// check (the default base) the first seek is the check's, without it (base
// at the code origin) the code range's.
TEST(ImageErrors, AFailedSeekIsAReadError) {
  if (!std::filesystem::exists("/dev/stdin")) GTEST_SKIP() << "no /dev/stdin";
  for (const std::string base : {"-b100", "-b103"}) {
    SCOPED_TRACE(base);
    Sandbox sb;
    sb.write("prog.sym", kProgListing);
    RunResult r = sb.run_romcv({"/dev/stdin", "out.hex", "-tprog.sym", base}, testsupport::to_string(prog_image()));
    EXPECT_EQ(r.output.substr(first_line(r.output).size()), kReadError);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(sb.read("out.hex"), Bytes{});
  }
}

// A stream opened for writing only cannot be read: the bytes the record
// already holds go out, then the message.
TEST(ImageErrors, AFailedReadIsAReadError) {
  Sandbox sb;
  sb.write("prog.com", prog_image());
  romcv::ConverterState st;
  st.input_fd = std::fopen(sb.path("prog.com").string().c_str(), "ab");
  st.output_file = std::tmpfile();
  st.messages = std::tmpfile();
  ASSERT_TRUE(st.input_fd && st.output_file && st.messages);
  st.image_base = 0x100;
  st.record_addr = 0x100;
  st.record_buf[0] = 0xC3;
  st.record_count = 1;
  EXPECT_FALSE(romcv::convert_range(st, 0x103, 0x110));
  EXPECT_EQ(st.exit_status, 1);
  EXPECT_EQ(contents(st.messages), kReadError);
  EXPECT_EQ(parse_hex(contents(st.output_file)), data_records(0x100, Bytes{0xC3}));
  for (std::FILE* f : {st.input_fd, st.output_file, st.messages}) std::fclose(f);
}

}  // namespace
}  // namespace romcv_test
