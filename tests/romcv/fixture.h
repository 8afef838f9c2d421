// Small fixtures for the converter's tests: linker-style listings and
// images, an independent reader of Intel hex records, and objcopy as a
// second, outside reader.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/external_tools.h"
#include "tests/support/run_program.h"

namespace romcv_test {

using testsupport::Bytes;
using testsupport::RunResult;
using testsupport::Sandbox;

inline const std::string kUsage = "usage: romcv infile [outfile] [-options]\n";
inline const std::string kInvalid = "romcv: invalid option letter!\n";
inline const std::string kMenu =
    "b -- set base address\n"
    "l -- lower case hex digits\n"
    "s -- spaced format for legibility\n"
    "t -- specify symbol table file\n"
    "x -- exit this program\n"
    ". -- send output to stdout\n"
    "options: ";
inline const std::string kEndRecord = ":00000001FF\r\n";
inline const std::string kTooShort = "romcv: image file too short!\n";
inline const std::string kReadError = "romcv: error reading input file!\n";

// The standard program of these tests: a com image linked at 0x100 whose
// start-up jump leads to the code at 0x103; 13 bytes of code up to 0x110,
// then 8 bytes of data up to 0x118.
inline const std::string kProgListing =
    "0103 _Corg_\r\n0110 _Cend_\r\n0110 _Dorg_\r\n0118 _Dend_\r\n0118 _Uorg_\r\n0118 _Uend_\r\n";
inline const std::string kProgSummary = "Base:  100  Corg:  103  Cend:  110  Dorg:  110  Dend:  118\n";
// prog.com: C3 03 01, then 'A' to 'U'.
inline Bytes prog_image() {
  Bytes b{0xC3, 0x03, 0x01};
  for (char c = 'A'; c <= 'U'; ++c) b.push_back(static_cast<uint8_t>(c));
  return b;
}
inline void write_prog(const Sandbox& sb) {
  sb.write("prog.com", prog_image());
  sb.write("prog.sym", kProgListing);
}

// prog.com converted in each style.
inline const std::string kProgHex =
    ":03010000C3030135\r\n"
    ":0D0103004142434445464748494A4B4C4D54\r\n"
    ":080110004E4F5051525354555B\r\n"
    ":00000001FF\r\n";
inline const std::string kProgHexSpaced =
    ": 03 0100 00 C3 03 01 35\r\n"
    ": 0D 0103 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 54\r\n"
    ": 08 0110 00 4E 4F 50 51 52 53 54 55 5B\r\n"
    ": 00 0000 01 FF\r\n";
inline const std::string kProgHexLower =
    ":03010000c3030135\r\n"
    ":0d0103004142434445464748494a4b4c4d54\r\n"
    ":080110004e4f5051525354555b\r\n"
    ":00000001ff\r\n";
inline const std::string kProgHexLowerSpaced =
    ": 03 0100 00 c3 03 01 35\r\n"
    ": 0d 0103 00 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 54\r\n"
    ": 08 0110 00 4e 4f 50 51 52 53 54 55 5b\r\n"
    ": 00 0000 01 ff\r\n";

// One listing line as the linker writes it: four upper-case digits, a blank,
// the name, CR LF.
inline std::string sym_line(uint16_t value, const std::string& name) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(value));
  return std::string(buf) + " " + name + "\r\n";
}

// The listing of a link that defines no symbol of its own.
inline std::string linker_listing(uint16_t corg, uint16_t cend, uint16_t dorg, uint16_t dend) {
  return sym_line(corg, "_Corg_") + sym_line(cend, "_Cend_") + sym_line(dorg, "_Dorg_") + sym_line(dend, "_Dend_") +
         sym_line(dend, "_Uorg_") + sym_line(dend, "_Uend_");
}

// n bytes counting up from `first`, wrapping at 0xFF.
inline Bytes pattern(std::size_t n, uint8_t first = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// A com image: the start-up jump to `target`, then `body`.
inline Bytes com_image(uint16_t target, const Bytes& body) {
  Bytes b(3 + body.size());
  b[0] = 0xC3;
  b[1] = static_cast<uint8_t>(target & 0xFF);
  b[2] = static_cast<uint8_t>(target >> 8);
  std::copy(body.begin(), body.end(), b.begin() + 3);
  return b;
}

inline Bytes slice(const Bytes& b, std::size_t from, std::size_t n) {
  return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
}

inline std::string summary(uint16_t base, uint16_t corg, uint16_t cend, uint16_t dorg, uint16_t dend) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "Base: %4x  Corg: %4x  Cend: %4x  Dorg: %4x  Dend: %4x\n", base, corg, cend, dorg,
                dend);
  return buf;
}

inline std::string first_line(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// One record as read back from the converter's output.
struct Record {
  unsigned count = 0;
  unsigned addr = 0;
  unsigned type = 0;
  Bytes data;
  unsigned byte_sum = 0;  // all bytes of the record, checksum included
  bool operator==(const Record&) const = default;
};

inline void PrintTo(const Record& r, std::ostream* os) {
  *os << "{count " << r.count << ", addr " << r.addr << ", type " << r.type << ", sum " << r.byte_sum << ", data";
  for (uint8_t b : r.data) *os << ' ' << static_cast<unsigned>(b);
  *os << '}';
}

// Reads plain-format records (either letter case, CR LF line ends); reports
// a malformed line as a test failure. Expected records are built with a
// byte_sum of 0, so comparing with them also checks every checksum.
inline std::vector<Record> parse_hex(const std::string& text) {
  std::vector<Record> records;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos || text[pos] != ':' || (end - pos) % 2 != 1 || end - pos < 11) {
      ADD_FAILURE() << "malformed record at offset " << pos << ": " << text.substr(pos, 60);
      break;
    }
    Bytes bytes;
    for (std::size_t i = pos + 1; i < end; i += 2)
      bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    Record r;
    r.count = bytes[0];
    r.addr = bytes[1] * 256u + bytes[2];
    r.type = bytes[3];
    r.data.assign(bytes.begin() + 4, bytes.end() - 1);
    for (uint8_t b : bytes) r.byte_sum += b;
    r.byte_sum %= 256;
    EXPECT_EQ(r.count, r.data.size()) << text.substr(pos, end - pos);
    records.push_back(r);
    pos = end + 2;
  }
  return records;
}

// The data records expected for `bytes` converted at `addr`: 16 bytes each,
// the last one shorter.
inline std::vector<Record> data_records(unsigned addr, const Bytes& bytes) {
  std::vector<Record> out;
  for (std::size_t i = 0; i < bytes.size(); i += 16) {
    Record r;
    r.data = slice(bytes, i, std::min<std::size_t>(16, bytes.size() - i));
    r.count = static_cast<unsigned>(r.data.size());
    r.addr = addr % 0x10000;
    out.push_back(r);
    addr += r.count;
  }
  return out;
}

inline Record end_record() { return Record{0, 0, 1, {}, 0}; }

// Decodes `hex_name` in the sandbox with objcopy (the one the build found)
// into the bytes from its lowest address on.
inline Bytes objcopy_decode(const Sandbox& sb, const std::string& hex_name) {
  RunResult r = sb.run(testsupport::kObjcopy, {"-I", "ihex", "-O", "binary", hex_name, "decoded.bin"});
  EXPECT_EQ(r.status, 0) << r.output;
  return sb.exists("decoded.bin") ? sb.read("decoded.bin") : Bytes{};
}

}  // namespace romcv_test
