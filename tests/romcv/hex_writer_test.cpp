// The records: their sizes and addresses, letter case and spacing, and a
// round trip through objcopy as an outside reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/romcv/fixture.h"

namespace romcv_test {
namespace {

std::vector<Record> with_end(std::vector<Record> records) {
  records.push_back(end_record());
  return records;
}

std::vector<Record> join(std::vector<Record> a, const std::vector<Record>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// With the base at the code origin there is no jump record: the code is the
// image from offset 0, at address 0.
TEST(Records, AreSixteenBytesWithAShorterLastOne) {
  struct Case {
    uint16_t size;
    std::size_t records;
  };
  for (const Case& c : {Case{1, 1}, Case{15, 1}, Case{16, 1}, Case{17, 2}, Case{32, 2}, Case{33, 3}, Case{100, 7}}) {
    SCOPED_TRACE(c.size);
    Sandbox sb;
    const Bytes image = pattern(c.size + 10u, 0x70);  // more than the range holds
    sb.write("prog.com", image);
    sb.write("prog.sym", linker_listing(0, c.size, c.size, c.size));
    RunResult r = sb.run_romcv({"prog.com", "-b0"});
    EXPECT_EQ(r.status, 0);
    std::vector<Record> got = parse_hex(testsupport::to_string(sb.read("prog.hex")));
    EXPECT_EQ(got, with_end(data_records(0, slice(image, 0, c.size))));
    EXPECT_EQ(got.size(), c.records + 1);
  }
}

TEST(Records, DataFollowsTheCodeAtTheRunningAddress) {
  Sandbox sb;
  const Bytes image = com_image(0x103, pattern(0x110, 0x00));
  sb.write("prog.com", image);
  sb.write("prog.sym", linker_listing(0x103, 0x108, 0x200, 0x204));
  RunResult r = sb.run_romcv({"prog.com"});
  EXPECT_EQ(r.output, summary(0x100, 0x103, 0x108, 0x200, 0x204));
  // The data bytes come from offset dorg - base, and go out at 0x108.
  EXPECT_EQ(parse_hex(testsupport::to_string(sb.read("prog.hex"))),
            with_end(join(join(data_records(0x100, slice(image, 0, 3)), data_records(0x103, slice(image, 3, 5))),
                          data_records(0x108, slice(image, 0x100, 4)))));
}

// Addresses wrap from 0xFFFF to 0, in a range and in the running address.
TEST(Records, AddressesWrapPastFFFF) {
  Sandbox sb;
  const Bytes image = pattern(0x30, 0x10);
  sb.write("prog.com", image);
  sb.write("prog.sym", linker_listing(0xFFF0, 0xFFFC, 0xFFFC, 0x0010));
  RunResult r = sb.run_romcv({"prog.com", "-bfff0"});
  EXPECT_EQ(r.status, 0);
  std::vector<Record> got = parse_hex(testsupport::to_string(sb.read("prog.hex")));
  EXPECT_EQ(got, with_end(join(data_records(0xFFF0, slice(image, 0, 12)), data_records(0xFFFC, slice(image, 12, 20)))));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[2].addr, 0x000Cu);
}

// A range that runs past the end of the image ends the run: the bytes read
// so far go out as records, then the message, and no end record follows.
TEST(Records, ARangePastTheEndOfTheImageIsAnError) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after the image's name
    std::string listing;
    Bytes image;
    std::string output;  // where the records go
    std::vector<Record> records;
  };
  const Bytes twenty = com_image(0x103, pattern(17, 0xE0));
  for (const Case& c : {
           Case{"CodeRunsPastTheEnd",
                {},
                linker_listing(0x103, 0x200, 0x400, 0x410),
                twenty,
                "prog.hex",
                join(data_records(0x100, slice(twenty, 0, 3)), data_records(0x103, slice(twenty, 3, 17)))},
           Case{"DataRunsPastTheEnd",
                {},
                linker_listing(0x103, 0x105, 0x105, 0x120),
                twenty,
                "prog.hex",
                join(join(data_records(0x100, slice(twenty, 0, 3)), data_records(0x103, slice(twenty, 3, 2))),
                     data_records(0x105, slice(twenty, 5, 15)))},
           // No code, and data beyond the image: no record at all.
           Case{"DataBeyondTheEnd", {"-b100"}, linker_listing(0x100, 0x100, 0x200, 0x210), pattern(16), "prog.hex", {}},
           Case{"EmptyImage", {"-b103"}, linker_listing(0x103, 0x104, 0x104, 0x104), {}, "prog.hex", {}},
           // A blank after b: base 0, and 100 names the output. The jump goes
           // out at 0; the code lies at offset 0x103, past the end.
           Case{"BlankAfterTheBaseOption",
                {"-b", "100"},
                linker_listing(0x103, 0x110, 0x110, 0x118),
                prog_image(),
                "100",
                data_records(0, slice(prog_image(), 0, 3))},
       }) {
    SCOPED_TRACE(c.name);
    Sandbox sb;
    sb.write("prog.com", c.image);
    sb.write("prog.sym", c.listing);
    std::vector<std::string> args{"prog.com"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = sb.run_romcv(args);
    EXPECT_EQ(r.output.substr(first_line(r.output).size()), kTooShort);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(parse_hex(testsupport::to_string(sb.read(c.output))), c.records);
  }
}

// Ranges that end at the end of the image, or hold nothing, are whole.
TEST(Records, RangesUpToTheEndOfTheImageAreWhole) {
  const Bytes twenty = com_image(0x103, pattern(17, 0xE0));
  struct Case {
    const char* name;
    std::string listing;
    std::vector<Record> records;
  };
  for (const Case& c : {
           Case{"EmptyRanges", linker_listing(0x103, 0x103, 0x103, 0x103), data_records(0x100, slice(twenty, 0, 3))},
           Case{"DataEndsAtTheEnd", linker_listing(0x103, 0x105, 0x105, 0x114),
                join(join(data_records(0x100, slice(twenty, 0, 3)), data_records(0x103, slice(twenty, 3, 2))),
                     data_records(0x105, slice(twenty, 5, 15)))},
       }) {
    SCOPED_TRACE(c.name);
    Sandbox sb;
    sb.write("prog.com", twenty);
    sb.write("prog.sym", c.listing);
    RunResult r = sb.run_romcv({"prog.com"});
    EXPECT_EQ(r.output, first_line(r.output));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(parse_hex(testsupport::to_string(sb.read("prog.hex"))), with_end(c.records));
  }
}

// On standard output the records read so far come before the message.
TEST(StandardOutput, RecordsReadSoFarComeBeforeTheMessage) {
  Sandbox sb;
  sb.write("prog.com", com_image(0x103, pattern(2, 0x11)));
  sb.write("prog.sym", linker_listing(0x103, 0x108, 0x108, 0x108));
  RunResult r = sb.run_romcv({"prog.com", "-."});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, summary(0x100, 0x103, 0x108, 0x108, 0x108) +
                          ":03010000C30301"
                          "35\r\n"
                          ":020103001112D7\r\n" +
                          kTooShort);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"prog.com", "prog.sym"}));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Spaced format: one blank before every field after the colon, so a record
// of n bytes has n + 4 blanks. Lower case turns every letter digit, and only
// those, into lower case; the records read the same either way.
TEST(Records, SpacingAndLetterCase) {
  Sandbox sb;
  const Bytes image = com_image(0x103, pattern(0x100 + 0x30, 0));
  sb.write("prog.com", image);
  sb.write("prog.sym", linker_listing(0x103, 0x203, 0x203, 0x233));
  ASSERT_EQ(sb.run_romcv({"prog.com"}).status, 0);
  const std::string plain = testsupport::to_string(sb.read("prog.hex"));
  ASSERT_EQ(sb.run_romcv({"prog.com", "-s"}).status, 0);
  const std::string spaced = testsupport::to_string(sb.read("prog.hex"));
  ASSERT_EQ(sb.run_romcv({"prog.com", "-l"}).status, 0);
  const std::string lower = testsupport::to_string(sb.read("prog.hex"));

  const std::vector<Record> records = parse_hex(plain);
  ASSERT_EQ(records.size(), 21u);  // jump, 16 of code, 3 of data, end
  const std::vector<std::string> spaced_lines = lines_of(spaced);
  ASSERT_EQ(spaced_lines.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& line = spaced_lines[i];
    EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), ' ')), records[i].count + 4u) << line;
    EXPECT_EQ(line[0], ':');
    EXPECT_NE(line.back(), ' ');
    std::string squeezed = line;
    squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
    EXPECT_EQ(squeezed + "\r\n", lines_of(plain)[i] + "\r\n");
  }

  EXPECT_EQ(lower.size(), plain.size());
  EXPECT_EQ(std::count_if(lower.begin(), lower.end(), [](char ch) { return ch >= 'A' && ch <= 'F'; }), 0);
  EXPECT_EQ(std::count_if(plain.begin(), plain.end(), [](char ch) { return ch >= 'a' && ch <= 'f'; }), 0);
  EXPECT_EQ(parse_hex(lower), records);
  EXPECT_EQ(lower.substr(lower.size() - 13), ":00000001ff\r\n");
}

// objcopy reads the records back into the image: jump, code and data lie
// back to back from the base on.
TEST(Objcopy, ReadsTheImageBack) {
  ASSERT_TRUE(testsupport::installed(testsupport::kObjcopy, "binutils"));
  const Bytes image = com_image(0x103, pattern(0x1000, 0x37));
  for (const char* option : {"-b100", "-l"}) {
    SCOPED_TRACE(option);
    Sandbox sb;
    sb.write("prog.com", image);
    sb.write("prog.sym", linker_listing(0x103, 0x903, 0x903, 0xA00));
    ASSERT_EQ(sb.run_romcv({"prog.com", option}).status, 0);
    EXPECT_EQ(objcopy_decode(sb, "prog.hex"), slice(image, 0, 0x900));
  }
}

// With the base at the code origin of a bare image the records are the
// image's first bytes, also when they go to standard output.
TEST(Objcopy, ReadsStandardOutputBack) {
  ASSERT_TRUE(testsupport::installed(testsupport::kObjcopy, "binutils"));
  Sandbox sb;
  const Bytes image = pattern(3000, 0x90);
  sb.write("img", image);
  sb.write("img.sym", linker_listing(0, 2000, 2000, 2500));
  RunResult r = sb.run_romcv({"img", "-b0", "."});
  ASSERT_EQ(r.status, 0);
  const std::string summary_line = summary(0, 0, 2000, 2000, 2500);
  ASSERT_EQ(r.output.substr(0, summary_line.size()), summary_line);
  sb.write("out.hex", r.output.substr(summary_line.size()));
  EXPECT_EQ(objcopy_decode(sb, "out.hex"), slice(image, 0, 2500));
}

// Messages and records share standard output, in the order they were made.
TEST(StandardOutput, WarningComesBeforeTheRecords) {
  Sandbox sb;
  sb.write("prog.com", com_image(0x200, pattern(5, 0x11)));
  sb.write("prog.sym", linker_listing(0x103, 0x105, 0x105, 0x106));
  RunResult r = sb.run_romcv({"prog.com", "-."});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, summary(0x100, 0x103, 0x105, 0x105, 0x106) +
                          "Warning: base has been moved!\n"
                          ":03010000C3000237\r\n"
                          ":020103001112D7\r\n"
                          ":0101050013E6\r\n" +
                          kEndRecord);
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"prog.com", "prog.sym"}));
}

}  // namespace
}  // namespace romcv_test
