/*
 * Derives from the addresses of a link the exact text and bytes it should leave, so that tests can
 * compare whole outputs. The summary, image, listing and rsm file of the standard program all come
 * from one ProgLayout and from that program's sizes: 4 bytes of code, 2 of data, 6 of udata. These
 * sizes are repeated as plain numbers in several functions, so a change to prog_module must be
 * carried into each of them. The other builders make input modules, and expect_files compares a
 * sandbox with the expected result.
 */
#include "tests/support/linker_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace linkfix {

namespace op = objbuild::op;
using objbuild::Module;

std::string summary_line(uint16_t base, uint16_t code, uint16_t data, uint16_t udata, uint32_t total) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "Base: %04x   Code: %04x  Data: %04x  Udata: %04x  Total: %06lx\n",
                static_cast<unsigned>(base), static_cast<unsigned>(code), static_cast<unsigned>(data),
                static_cast<unsigned>(udata), static_cast<unsigned long>(total));
  return buf;
}

// The caller's order is kept; nothing is sorted here.
std::string listing(const std::vector<std::pair<uint16_t, std::string>>& symbols) {
  std::string out;
  for (const auto& [value, name] : symbols) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(value));
    out += buf + name + "\r\n";
  }
  return out;
}

// Offsets are taken modulo 64K, so an image may run past the top of memory: base 0xFFF0 and
// address 0x0010 give offset 0x20. Later pieces overwrite earlier ones, and at() throws when a
// piece does not fit in the image.
Bytes image_at(uint16_t base, size_t size, const std::vector<std::pair<uint16_t, Bytes>>& pieces) {
  Bytes image(size, 0);
  for (const auto& [address, bytes] : pieces)
    for (size_t i = 0; i < bytes.size(); ++i) image.at(static_cast<uint16_t>(address - base) + i) = bytes[i];
  return image;
}

Module code_module(const std::string& name, const std::string& symbol, uint16_t code_bytes, uint16_t data_bytes,
                   uint16_t udata_bytes) {
  Module m(name);
  m.global(symbol, objbuild::CODE, 0);
  Bytes code(code_bytes), data(data_bytes);
  // Both patterns wrap at a byte: code byte 256 is 0x00 again, and data byte 128 is 0x00 after
  // 0xFF.
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x80 + i);
  if (!code.empty()) m.bytes(code);
  if (!data.empty()) m.to_data().bytes(data);
  m.code_size(code_bytes).data_size(data_bytes).udata_size(udata_bytes);
  return m;
}

// Seven digits keep the name at eight characters for n below 0x10000000; 4096 gives U0001000.
std::string undefined_name(uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U%07X", static_cast<unsigned>(n));
  return buf;
}

std::vector<Module> undefined_references(uint32_t count) {
  constexpr uint32_t kPerModule = 4096;  // 4096 records of 14 bytes fit in one module
  std::vector<Module> modules;
  // A count of 5000 gives REFS0 with 4096 names and REFS1 with 904; a count of 0 gives no modules.
  for (uint32_t first = 0; first < count; first += kPerModule) {
    Module m("REFS" + std::to_string(modules.size()));
    for (uint32_t n = first; n < count && n < first + kPerModule; ++n) m.external(undefined_name(n));
    modules.push_back(std::move(m));
  }
  return modules;
}

Module prog_module() {
  Module m("PROG");
  m.global("start", objbuild::CODE, 0);
  // The value returned here is what the operand of LD SP refers to below, so the external must be
  // declared before the code is written.
  const uint16_t stktop = m.external("STKTOP");
  m.global("$MEMRY", objbuild::DATA, 0);
  m.bytes({0x31}).word(op::symbol(stktop)).bytes({0xC9});
  m.to_data().bytes({0x00, 0x00});
  m.udata_size(6);
  return m;
}

namespace {

Bytes le(uint16_t w) { return Bytes{static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)}; }

// From the base to the end of the higher of code and data, rounded up to even.
uint32_t prog_image_size(const ProgLayout& l) {
  // With the default layout the data is higher and ends at 0x10A, which gives 10 bytes from base
  // 0x100. Data at 0x109 would end at 0x10B, and its 11 bytes would be rounded up to 12.
  uint16_t end = l.code < l.data ? static_cast<uint16_t>(l.data + 2) : static_cast<uint16_t>(l.code + 4);
  uint32_t length = static_cast<uint16_t>(end - l.base);
  return (length + 1) & ~1u;
}

uint16_t udata_end(const ProgLayout& l) { return static_cast<uint16_t>(l.udata + 6); }

}  // namespace

// The total counts the rounded image plus the udata, which the image does not hold: 10 + 6 = 0x10
// by default.
std::string prog_summary(const ProgLayout& l) { return summary_line(l.base, 4, 2, 6, prog_image_size(l) + 6); }

Bytes prog_image(const ProgLayout& l) {
  std::vector<std::pair<uint16_t, Bytes>> pieces;
  pieces.push_back({l.code, {0x31, static_cast<uint8_t>(l.stktop & 0xFF), static_cast<uint8_t>(l.stktop >> 8), 0xC9}});
  // By default the udata ends at 0x110, so the word is stored as 10 01, low byte first, at offset
  // 8 of the image.
  pieces.push_back({l.data, le(static_cast<uint16_t>(udata_end(l) + l.memry_add))});
  // The jump is stored last, over whatever lies at the base.
  if (l.jump)
    pieces.push_back({l.base, {0xC3, static_cast<uint8_t>(l.code & 0xFF), static_cast<uint8_t>(l.code >> 8)}});
  return image_at(l.base, prog_image_size(l), pieces);
}

std::string prog_listing(const ProgLayout& l) {
  // The _Cend_, _Dend_ and _Uend_ values are the first address after each segment: 0x107, 0x10A
  // and 0x110 by default.
  return listing({{l.stktop, "STKTOP"},
                  {l.code, "_Corg_"},
                  {l.code, "start"},
                  {static_cast<uint16_t>(l.code + 4), "_Cend_"},
                  {l.data, "_Dorg_"},
                  {l.data, "$MEMRY"},
                  {static_cast<uint16_t>(l.data + 2), "_Dend_"},
                  {l.udata, "_Uorg_"},
                  {udata_end(l), "_Uend_"}});
}

Bytes prog_rsm(const ProgLayout& l) {
  constexpr uint8_t kRootRecord = objbuild::GLOBAL | objbuild::ROOTSYM;
  Module m("");
  m.magic(objbuild::ROOT_MAGIC).symbols_first().pad_to(256);
  // The code size is the end address of the code rounded up to even, counted from address 0 and
  // not from the code origin: 0x103 + 4 gives 0x108. The data size is the distance to the udata,
  // so it includes any gap between them.
  m.code_size(static_cast<uint16_t>((l.code + 4 + 1) & ~1))
      .data_size(static_cast<uint16_t>(l.udata - l.data))
      .udata_size(6);
  m.external(".ovbgn");
  m.symbol_record(objbuild::ABS, kRootRecord, l.stktop, 0, objbuild::name8("STKTOP"));
  m.symbol_record(objbuild::CODE, kRootRecord, l.code, 0, objbuild::name8("start"));
  m.symbol_record(objbuild::DATA, kRootRecord, l.data, 0, objbuild::name8("$MEMRY"));
  return m.build();
}

std::string side_name(const std::string& output, const std::string& extension) {
  // With the extension ".sym", both "prog.com" and "prog" give "prog.sym".
  size_t dot = output.rfind('.');
  return (dot == std::string::npos ? output : output.substr(0, dot)) + extension;
}

void expect_files(const Sandbox& sb, const std::vector<std::string>& inputs,
                  const std::map<std::string, Bytes>& outputs) {
  // A name must not be in both lists: it would be expected twice, while the sandbox lists each
  // file once. Sorting matches the order that files() returns.
  std::vector<std::string> expected = inputs;
  for (const auto& entry : outputs) expected.push_back(entry.first);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sb.files(), expected);
  for (const auto& [name, bytes] : outputs) {
    if (!sb.exists(name)) continue;  // already reported by the list of files
    EXPECT_EQ(sb.read(name), bytes) << "contents of " << name;
  }
}

}  // namespace linkfix
