// Whole links: several modules, files and a library referring to each
// other's code, data and uninitialised data, checked byte for byte against
// images worked out by hand from the layout.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/linker/pass2_fixture.h"
#include "tools/objbuild/object_builder.h"

namespace {

using namespace objbuild;  // Module, Library, symbol types, flags
using pass2test::Bytes;
using pass2test::cat;
using pass2test::hex;
using pass2test::kBanner;
using pass2test::le;
using pass2test::put;
using pass2test::summary;

const std::map<std::string, std::string> kNoLibraryPrefix = {{"CLIB80", testsupport::kUnset}};

// main.o: prints a message through `puts`, stores into `count`, loads the
// address of a sized external `heap` and the high byte of the common block
// `buf`, and loops.
Module main_module() {
  Module m("MAIN");
  const uint16_t main_sym = m.global("main", CODE, 0);
  const uint16_t puts = m.external("puts");
  const uint16_t count = m.external("count");
  const uint16_t heap = m.external("heap", 0x100);  // nobody defines it: 0x100 bytes of udata
  const uint16_t buf = m.global("buf", COMMON, 8);  // IO asks for more
  m.local("msg", DATA, 0);
  const uint16_t msg_plus_2 = m.value_record(DATA, 2);
  (void)main_sym;

  m.bytes({0x21}).word(op::data(0));                                  // LD HL,msg
  m.call().word(op::symbol(puts));                                    // CALL puts
  m.bytes({0x22}).word(op::symbol(count));                            // LD (count),HL
  m.bytes({0x21}).word(op::symbol(heap));                             // LD HL,heap
  m.bytes({0x3E}).byte(op::expr1(op::HIGH, op::symbol(buf)));         // LD A,high buf
  m.bytes({0x06}).byte(op::expr(op::SUB, op::data(3), op::data(0)));  // LD B,3
  m.bytes({0x18}).branch(op::code(0));                                // JR main
  m.entry(op::code(0));
  m.to_data().bytes({'h', 'i', '!', 0}).word(op::value(msg_plus_2));
  return m;
}

// io.o, with its records ahead of its items: `puts` loops over the string
// and calls `strlen` from the library; its data holds its own address and
// that of `count`.
Module io_module() {
  Module m("IO");
  m.symbols_first();
  m.global("puts", CODE, 0);
  m.global("count", UDATA, 0);
  m.global("buf", COMMON, 0x10);
  const uint16_t main_sym = m.external("main");
  const uint16_t loop = m.local("loop", CODE, 1);
  const uint16_t strlen = m.external("strlen");

  m.bytes({0x7E, 0xB7, 0xC8, 0x23});         // LD A,(HL); loop: OR A; RET Z; INC HL
  m.bytes({0x18}).branch(op::symbol(loop));  // JR loop
  m.call().word(op::symbol(strlen));         // CALL strlen
  m.word(op::symbol(main_sym));              // DW main
  m.to_data().word(op::code(0)).word(op::udata(0));
  m.udata_size(2);
  return m;
}

Bytes util_library() {
  Module strlen("STRLEN");
  strlen.global("strlen", CODE, 0);
  strlen.bytes({0xAF, 0xC9}).to_data().bytes({0x55});
  Module unused("UNUSED");
  unused.global("other", CODE, 0);
  unused.bytes({0x76});
  return Library().add(strlen).add(unused).build();
}

TEST(WholeLink, ProgramWithLibraryCommonBlockAndSizedExternal) {
  testsupport::Sandbox sb;
  sb.write("main.o", object_file({main_module()}));
  sb.write("io.o", object_file({io_module()}));
  sb.write("util.lib", util_library());
  testsupport::RunResult r = sb.run_linker({"main.o", "io.o", "-lutil"}, kNoLibraryPrefix);

  // Code from 0x103 behind the jump: MAIN 18 bytes, IO 11, STRLEN 2.
  constexpr uint16_t kMain = 0x103, kIo = kMain + 18, kStrlen = kIo + 11;
  // Data from 0x122 (the end of the code, even): MAIN 6, IO 4, STRLEN 1,
  // then the common block buf of the larger size, 0x10.
  constexpr uint16_t kMainData = 0x122, kIoData = kMainData + 6, kStrlenData = kIoData + 4;
  constexpr uint16_t kBuf = kStrlenData + 1, kDataEnd = kBuf + 0x10;
  // Udata from the next even address: IO's count, then heap.
  constexpr uint16_t kCount = (kDataEnd + 1) & ~1, kHeap = kCount + 2;
  static_assert(kBuf == 0x12D && kCount == 0x13E);

  const uint16_t image_size = kDataEnd + 1 - 0x100;  // 0x3E
  EXPECT_EQ(r.output, kBanner + summary(0x100, 0x1F, 0x1B, 0x102, image_size + 0x102));
  EXPECT_EQ(r.status, 0);

  Bytes image(image_size, 0);
  auto at = [&](uint16_t addr, const Bytes& b) { put(image, addr - 0x100u, b); };
  at(0x100, cat({{0xC3}, le(kMain)}));
  at(kMain, cat({{0x21},
                 le(kMainData),  // LD HL,msg
                 {0xCD},
                 le(kIo),  // CALL puts
                 {0x22},
                 le(kCount),  // LD (count),HL
                 {0x21},
                 le(kHeap),                                              // LD HL,heap
                 {0x3E, kBuf >> 8},                                      // LD A,high buf
                 {0x06, 3},                                              // LD B,3
                 {0x18, static_cast<uint8_t>(kMain - (kMain + 18))}}));  // JR main, from the next byte
  at(kIo, cat({{0x7E, 0xB7, 0xC8, 0x23},
               {0x18, static_cast<uint8_t>((kIo + 1) - (kIo + 6))},  // JR loop
               {0xCD},
               le(kStrlen),   // CALL strlen
               le(kMain)}));  // DW main
  at(kStrlen, {0xAF, 0xC9});
  at(kMainData, cat({{'h', 'i', '!', 0}, le(kMainData + 2)}));
  at(kIoData, cat({le(kIo), le(kCount)}));
  at(kStrlenData, {0x55});
  EXPECT_EQ(hex(sb.read("main.com")), hex(image));
  EXPECT_EQ(sb.files(), (std::vector<std::string>{"io.o", "main.com", "main.o", "util.lib"}));
}

TEST(WholeLink, DataBelowCodeInOneAddressSpace) {
  // Bare image at 0x1000 with the data first (-d 1000) and the code above it
  // (-c 1100); two modules in one file, each referring to the other.
  Module a("A");
  const uint16_t b_data = a.external("bdata");
  a.global("afn", CODE, 0);
  a.bytes({0x2A}).word(op::symbol(b_data));  // LD HL,(bdata)
  a.bytes({0xC9});
  a.to_data().word(op::code(0)).bytes({0x01});
  Module b("B");
  const uint16_t afn = b.external("afn");
  b.global("bdata", DATA, 1);
  b.relword(op::symbol(afn));  // relative to the byte after the word
  b.to_data().bytes({0xB0, 0xB1}).word(op::expr(op::ADD, op::symbol(afn), op::constant(-1)));
  testsupport::Sandbox sb;
  sb.write("ab.o", object_file({a, b}));
  testsupport::RunResult r = sb.run_linker({"-b", "1000", "-d", "1000", "-c", "1100", "-o", "ab.bin", "ab.o"});

  // Code: A 0x1100..0x1103, B 0x1104..0x1105. Data: A 0x1000..0x1002, B 0x1003..0x1006.
  constexpr uint16_t kA = 0x1100, kB = 0x1104, kAData = 0x1000, kBData = 0x1003;
  EXPECT_EQ(r.output, kBanner + summary(0x1000, 6, 7, 0, 0x106));
  EXPECT_EQ(r.status, 0);
  Bytes image(0x106, 0);
  auto at = [&](uint16_t addr, const Bytes& bytes) { put(image, addr - 0x1000u, bytes); };
  at(kA, cat({{0x2A}, le(kBData + 1), {0xC9}}));
  at(kB, le(static_cast<uint16_t>(kA - (kB + 2))));
  at(kAData, cat({le(kA), {0x01}}));
  at(kBData, cat({{0xB0, 0xB1}, le(kA - 1)}));
  EXPECT_EQ(hex(sb.read("ab.bin")), hex(image));
}

TEST(WholeLink, OverlayAgainstTheRootSymbolsOfAnEarlierLink) {
  testsupport::Sandbox sb;
  Module root("ROOT");
  root.global("rputs", CODE, 2);
  root.bytes({0x00, 0x00, 0xC9}).to_data().bytes({0x01, 0x02, 0x03, 0x04});
  root.udata_size(2);
  sb.write("root.o", object_file({root}));
  testsupport::RunResult first = sb.run_linker({"-r", "root.o"});
  // Root: code 0x103..0x105, data 0x106..0x109, udata 0x10A..0x10B.
  EXPECT_EQ(first.output, kBanner + summary(0x100, 3, 4, 2, 0xA + 2));
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(hex(sb.read("root.com")), hex({0xC3, 0x03, 0x01, 0x00, 0x00, 0xC9, 0x01, 0x02, 0x03, 0x04}));

  Module ovl("OVL");
  ovl.global(".ovbgn", CODE, 0);
  const uint16_t rputs = ovl.external("rputs");
  ovl.call().word(op::symbol(rputs)).entry(op::code(0));
  ovl.to_data().word(op::code(0));
  sb.write("ovl.o", object_file({ovl}));
  testsupport::RunResult second = sb.run_linker({"ovl.o", "root.rsm"});
  // The overlay begins where the root's udata ends, 0x10C: code 0x10C..0x10E,
  // data from 0x110.
  EXPECT_EQ(second.output, kBanner + summary(0x10C, 3, 2, 0, 6));
  EXPECT_EQ(second.status, 0);
  const Bytes expected = cat({{0xF1, 0x00},
                              le(0x10C),
                              le(6),
                              le(0),
                              le(0x10C),  // header
                              {0xCD},
                              le(0x105),
                              {0x00},       // CALL rputs
                              le(0x10C)});  // DW .ovbgn
  EXPECT_EQ(hex(sb.read("ovl.ovr")), hex(expected));
}

}  // namespace
