// Pass 1 reading of object files and root-symbol modules: the modules of a
// file, where a file ends, the input list for pass 2, record maxima, running
// segment sizes and the verbose lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "linker/diagnostics.h"
#include "linker/driver.h"
#include "linker/pass1/input_stream.h"
#include "linker/pass1/pass1_reader.h"
#include "linker/pass2/image_writer.h"
#include "linker/pass2/loader_items.h"
#include "tests/linker/pass1_support.h"
#include "tests/support/run_program.h"

namespace {

using linker::InputEntry;
using objbuild::Bytes;
using objbuild::Module;
using pass1test::Pass1Context;
using testsupport::Sandbox;
using namespace objbuild;  // symbol types and flags

// The input list as text: "F name" for a file, "M offset" for a module.
std::vector<std::string> describe(const linker::LinkContext& ctx) {
  std::vector<std::string> out;
  for (const InputEntry& e : ctx.input_list)
    out.push_back(e.kind == InputEntry::kFile ? "F " + ctx.input_files[e.file].name
                                              : "M " + std::to_string(e.module_offset));
  return out;
}

Module code_module(const std::string& name, const std::string& symbol, size_t code_bytes) {
  Module m(name);
  m.global(symbol, CODE, 0);
  m.bytes(Bytes(code_bytes, 0));
  return m;
}

// Lines of the captured output that begin with `prefix`.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

class Pass1Files : public ::testing::Test {
 protected:
  std::string put(const std::string& name, const Bytes& bytes) {
    box.write(name, bytes);
    return box.path(name).string();
  }
  Sandbox box;
};

TEST_F(Pass1Files, ModulesOfOneFileAreListedAtTheirOffsets) {
  Module a = code_module("A", "a", 3);
  Module b = code_module("B", "b", 20);
  b.pad_to(64);
  Module c = code_module("C", "c", 1);
  const uint32_t l1 = static_cast<uint32_t>(a.build().size());
  const uint32_t l2 = static_cast<uint32_t>(b.build().size());
  ASSERT_EQ(l2, 64u);
  const std::string prog = put("prog.o", object_file({a, b, c}));
  const std::string lib = put("more.o", object_file({code_module("D", "d", 2)}));

  Pass1Context p(false);
  EXPECT_EQ(linker::run_link(p.ctx, {prog, lib}), 0) << p.messages();
  EXPECT_EQ(describe(p.ctx), (std::vector<std::string>{"F " + prog, "M 0", "M " + std::to_string(l1),
                                                       "M " + std::to_string(l1 + l2), "F " + lib, "M 0"}));
}

TEST_F(Pass1Files, TheFileEndsWhereNoFurtherModuleHeaderIs) {
  struct Case {
    const char* what;
    Bytes trailing;
  };
  Bytes foreign(24, 0);
  foreign[0] = 0x05;
  foreign[1] = 0x1A;
  Bytes library(24, 0);
  library[0] = 0xF0;
  library[1] = 0xF3;
  const Case cases[] = {
      {"nothing", {}},
      {"23 zero bytes", Bytes(23, 0)},
      {"a zero header", Bytes(24, 0)},
      {"512 zero bytes", Bytes(512, 0)},
      {"a foreign magic number", foreign},
      {"a library magic number", library},
      {"a short module header", Bytes{0x04, 0x1A, 'B', 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Module a = code_module("A", "a", 4);
    const std::string path = put("one.o", object_file({a}, c.trailing));
    Pass1Context p;
    EXPECT_EQ(linker::pass1_file(p.ctx, path), 0);
    EXPECT_EQ(describe(p.ctx), (std::vector<std::string>{"F " + path, "M 0"}));
    EXPECT_EQ(p.ctx.code_size, 4);
    EXPECT_EQ(p.messages(), "");
    EXPECT_EQ(p.ctx.input_stream, nullptr);  // closed
  }
}

TEST_F(Pass1Files, ModuleLengthDecidesWhereTheNextHeaderIsRead) {
  // A's header claims 16 bytes more than it has: the 16 zero bytes behind it
  // are skipped, B is found behind them.
  Module a = code_module("A", "a", 2);
  const uint16_t real = static_cast<uint16_t>(a.build().size());
  a.module_length(real + 16);
  Module b = code_module("B", "b", 2);
  Bytes file = a.build();
  file.insert(file.end(), 16, 0);
  Bytes bb = b.build();
  file.insert(file.end(), bb.begin(), bb.end());
  const std::string path = put("gap.o", file);

  Pass1Context p;
  linker::pass1_file(p.ctx, path);
  EXPECT_EQ(describe(p.ctx), (std::vector<std::string>{"F " + path, "M 0", "M " + std::to_string(real + 16)}));
  ASSERT_NE(p.find("b"), nullptr);
  EXPECT_EQ(p.sym("b").value, 2);
}

TEST_F(Pass1Files, ZerosAtTheModuleLengthEndTheFileAfterTheFirstModule) {
  Module a = code_module("A", "a", 2);
  a.pad_to(128);  // module_length 128; bytes from there on are zero
  Module b = code_module("B", "b", 2);
  Bytes file = a.build();
  file.insert(file.end(), 128, 0);
  Bytes bb = b.build();
  file.insert(file.end(), bb.begin(), bb.end());  // never reached
  const std::string path = put("pad.o", file);

  Pass1Context p;
  linker::pass1_file(p.ctx, path);
  EXPECT_EQ(describe(p.ctx), (std::vector<std::string>{"F " + path, "M 0"}));
  EXPECT_EQ(p.find("b"), nullptr);
}

TEST_F(Pass1Files, BothArrangementsGiveTheSameSymbolsAndSizes) {
  for (bool symbols_first : {false, true}) {
    SCOPED_TRACE(symbols_first ? "symbol_offset 24" : "symbol_offset behind the items");
    Module a("A");
    a.global("entry", CODE, 2);
    a.local("loc", CODE, 1);  // a local record in between still takes its 14 bytes
    a.global("table", DATA, 4);
    a.external("ext", 3);
    a.value_record(CODE, 0);
    a.value_record(DATA, 1);
    a.bytes(Bytes(6, 0xAA)).to_data().bytes(Bytes(8, 0xBB));
    a.udata_size(5);
    a.symbols_first(symbols_first);
    Module b("B");
    b.global("second", CODE, 1);
    b.bytes({1, 2});
    const std::string path = put("ab.o", object_file({a, b}));

    Pass1Context p;
    linker::pass1_file(p.ctx, path);
    ASSERT_NE(p.find("entry"), nullptr);
    ASSERT_NE(p.find("table"), nullptr);
    ASSERT_NE(p.find("ext"), nullptr);
    ASSERT_NE(p.find("second"), nullptr);
    EXPECT_EQ(p.sym("entry").value, 2);
    EXPECT_EQ(p.sym("table").type, DATA);
    EXPECT_EQ(p.sym("table").value, 4);
    EXPECT_EQ(p.sym("ext").type, EXTERN);
    EXPECT_EQ(p.sym("ext").value, 3);
    EXPECT_EQ(p.sym("second").value, 7);  // behind A's 6 bytes of code
    EXPECT_EQ(p.find("loc"), nullptr);
    EXPECT_EQ(p.ctx.code_size, 8);
    EXPECT_EQ(p.ctx.data_size, 8);
    EXPECT_EQ(p.ctx.udata_size, 5);
    EXPECT_EQ(p.ctx.max_symbol_records, 4);  // the local record counts
    EXPECT_EQ(p.ctx.max_value_records, 2);
  }
}

TEST_F(Pass1Files, SymbolValuesAreOffsetsIntoTheWholeSegment) {
  Module a("A");
  a.bytes(Bytes(0x10, 0)).to_data().bytes(Bytes(0x20, 0));
  a.udata_size(0x30);
  Module b("B");
  b.global("c", CODE, 1);
  b.global("d", DATA, 2);
  b.global("u", UDATA, 3);
  b.global("k", ABS, 4);
  b.bytes({0});
  const std::string pa = put("a.o", object_file({a}));
  const std::string pb = put("b.o", object_file({b}));
  Pass1Context p;
  linker::pass1_file(p.ctx, pa);
  linker::pass1_file(p.ctx, pb);
  EXPECT_EQ(p.sym("c").value, 0x11);
  EXPECT_EQ(p.sym("d").value, 0x22);
  EXPECT_EQ(p.sym("u").value, 0x33);
  EXPECT_EQ(p.sym("k").value, 4);
}

TEST_F(Pass1Files, RecordMaximaAreTakenOverAllModules) {
  struct Shape {
    int symbols, values;
  };
  const std::vector<std::vector<Shape>> files = {{{3, 1}, {1, 5}}, {{2, 2}}, {{0, 0}}};
  std::vector<std::string> paths;
  int n = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    std::vector<Module> modules;
    for (const Shape& s : files[f]) {
      Module m("M" + std::to_string(n));
      for (int i = 0; i < s.symbols; ++i) m.local("s" + std::to_string(n++), ABS, 0);
      for (int i = 0; i < s.values; ++i) m.value_record(ABS, 0);
      modules.push_back(m);
    }
    paths.push_back(put("f" + std::to_string(f) + ".o", object_file(modules)));
  }
  Pass1Context p;
  EXPECT_EQ(p.ctx.max_symbol_records, 0);
  for (const std::string& path : paths) linker::pass1_file(p.ctx, path);
  EXPECT_EQ(p.ctx.max_symbol_records, 3);
  EXPECT_EQ(p.ctx.max_value_records, 5);
}

TEST_F(Pass1Files, SegmentTotalsWrapModulo65536) {
  Module a("A"), b("B");
  a.code_size(0xFFF0).data_size(0x8000).udata_size(0xFFFF);
  b.code_size(0x0020).data_size(0x8001).udata_size(0x0002);
  b.global("late", CODE, 0x18);
  const std::string path = put("big.o", object_file({a, b}));
  Pass1Context p;
  linker::pass1_file(p.ctx, path);
  EXPECT_EQ(p.ctx.code_size, 0x0010);
  EXPECT_EQ(p.ctx.data_size, 0x0001);
  EXPECT_EQ(p.ctx.udata_size, 0x0001);
  EXPECT_EQ(p.sym("late").value, 0x0008);
  EXPECT_EQ(p.messages(), "");
}

TEST_F(Pass1Files, RunningSizesShowInTheSummaryLine) {
  Module a("A");
  a.global("main", CODE, 0);
  a.bytes(Bytes(0x21, 0)).to_data().bytes(Bytes(3, 0));
  a.udata_size(0x0C);
  Module b("B");
  b.bytes(Bytes(0x0F, 0)).to_data().bytes(Bytes(2, 0));
  b.udata_size(0x04);
  const std::string pa = put("a.o", object_file({a}));
  const std::string pb = put("b.o", object_file({b}));
  Pass1Context p(false);
  EXPECT_EQ(linker::run_link(p.ctx, {pa, pb}), 0) << p.messages();
  // Code 0x30 at 0x103 ends at 0x133, data at 0x134 for 5 bytes: the image
  // runs 0x39 bytes from 0x100, 0x3A rounded, plus 0x10 of udata.
  EXPECT_EQ(p.messages(),
            "C Linker Vers. 1.06D\n"
            "Base: 0100   Code: 0030  Data: 0005  Udata: 0010  Total: 00004a\n");
}

TEST_F(Pass1Files, RootSymbolModuleContributesSymbolsAndRootSizesOnly) {
  Module root("");
  root.magic(ROOT_MAGIC).symbols_first();
  root.external(".ovbgn");
  root.symbol_record(CODE, 0x28, 0x0150, 0, name8("rootfn"));
  root.symbol_record(DATA, 0x28, 0x0400, 0, name8("rootvar"));
  root.symbol_record(ABS, 0x28, 0x0001, 0, name8("rootabs"));
  root.code_size(0x0200).data_size(0x0030).udata_size(0x0010);
  root.pad_to(256);

  Module ovl("OVL");
  ovl.global(".ovbgn", CODE, 0);
  ovl.global("ovfn", CODE, 1);
  const uint16_t fn = ovl.external("rootfn");
  ovl.bytes({0xC9}).word(op::symbol(fn));
  const std::string po = put("prog.o", object_file({ovl}));
  const std::string pr = put("root.rsm", object_file({root}));

  Pass1Context p(false);
  EXPECT_EQ(linker::run_link(p.ctx, {po, pr}), 0) << p.messages();
  EXPECT_EQ(describe(p.ctx), (std::vector<std::string>{"F " + po, "M 0", "F " + pr}));
  EXPECT_EQ(p.ctx.output_extension, ".ovr");
  EXPECT_EQ(p.ctx.output_name, box.path("prog.ovr").string());
  EXPECT_EQ(p.ctx.root_code_size, 0x0200);
  EXPECT_EQ(p.ctx.root_data_size, 0x0030);
  EXPECT_EQ(p.ctx.root_udata_size, 0x0010);
  EXPECT_EQ(p.ctx.max_symbol_records, 4);  // the root module's records count
  EXPECT_EQ(p.sym("rootfn").type, ROOT);
  EXPECT_EQ(p.sym("rootfn").value, 0x0150);
  EXPECT_TRUE(box.exists("prog.ovr"));
}

TEST_F(Pass1Files, RootSizesBeforeTheOutputIsChosen) {
  // Pass 1 alone: the root module's sizes leave the running totals as they
  // are, and only the last root module's sizes are kept.
  Module r1(""), r2("");
  r1.magic(ROOT_MAGIC).code_size(1).data_size(2).udata_size(3);
  r2.magic(ROOT_MAGIC).code_size(4).data_size(5).udata_size(6);
  Module m = code_module("M", "m", 7);
  const std::string path = put("mixed.o", object_file({m, r1, r2}));
  Pass1Context p;
  linker::pass1_file(p.ctx, path);
  EXPECT_EQ(describe(p.ctx), (std::vector<std::string>{"F " + path, "M 0"}));
  EXPECT_EQ(p.ctx.code_size, 7);
  EXPECT_EQ(p.ctx.data_size, 0);
  EXPECT_EQ(p.ctx.root_code_size, 4);
  EXPECT_EQ(p.ctx.root_data_size, 5);
  EXPECT_EQ(p.ctx.root_udata_size, 6);
  EXPECT_EQ(p.ctx.output_extension, ".ovr");
}

TEST_F(Pass1Files, OutputExtensionStaysComWithoutARootModule) {
  const std::string path = put("plain", object_file({code_module("P", "p", 2)}));
  Pass1Context p(false);
  EXPECT_EQ(linker::run_link(p.ctx, {path}), 0) << p.messages();
  EXPECT_EQ(p.ctx.output_extension, ".com");
  EXPECT_EQ(p.ctx.output_name, path + ".com");
}

TEST_F(Pass1Files, VerboseNamesEachFileReadAfterTheOption) {
  const std::string pa = put("a.o", object_file({code_module("A", "a", 2)}));
  const std::string pb = put("b.o", object_file({code_module("B", "b", 2), code_module("B2", "b2", 2)}));
  const std::string pc = put("c.o", object_file({code_module("C", "c", 2)}));
  Pass1Context p(false);
  EXPECT_EQ(linker::run_link(p.ctx, {pa, "-v", pb, pc}), 0) << p.messages();
  // One line per file, not per module, and no context on the lines.
  EXPECT_EQ(lines_starting(p.messages(), "pass1"),
            (std::vector<std::string>{"pass1 module: " + pb, "pass1 module: " + pc}));
  EXPECT_TRUE(lines_starting(p.messages(), "file:").empty());
}

TEST_F(Pass1Files, ModuleHeaderNamesTheModuleInDiagnostics) {
  Module a("FIRST"), b("SECOND");
  a.global("dup", ABS, 1);
  b.global("dup", ABS, 2);
  const std::string path = put("two.o", object_file({a, b}));
  Pass1Context p;
  linker::pass1_file(p.ctx, path);
  EXPECT_EQ(p.messages(), "file: " + path + "(SECOND) dup multiply defined\n");
}

// ---- the input stream ----

TEST_F(Pass1Files, InputStreamReadsAcrossBlocksAndSeeksFreely) {
  // Three and a bit blocks of 64 KB, every byte telling its position.
  Bytes bytes(3 * 65536 + 5);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  const std::string path = put("big.bin", bytes);
  std::unique_ptr<linker::InputStream> in = linker::InputStream::open(path);
  ASSERT_NE(in, nullptr);

  struct Read {
    uint64_t at;
    size_t n;
    size_t expected;  // bytes returned
  };
  const Read reads[] = {
      {0, 24, 24},
      {65530, 12, 12},  // across the first block boundary
      {2 * 65536 - 1, 2, 2},
      {10, 3 * 65536, 3 * 65536 - 5},  // back, then a long read to the end
      {bytes.size() - 3, 14, 3},       // cut off by the end
      {bytes.size(), 1, 0},
      {bytes.size() + 1000, 24, 0},  // at and past the end
      {65536, 1, 1},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(testing::Message() << "at " << r.at << ", " << r.n << " bytes");
    in->seek(r.at);
    std::vector<uint8_t> got(r.n, 0xEE);
    ASSERT_EQ(in->read(got.data(), r.n), r.expected);
    for (size_t i = 0; i < r.expected; ++i) ASSERT_EQ(got[i], bytes[r.at + i]) << i;
    EXPECT_EQ(in->tell(), r.at + r.expected);
  }
  in->seek(bytes.size() - 1);
  EXPECT_EQ(in->get(), bytes.back());
  EXPECT_EQ(in->get(), -1);
  EXPECT_EQ(in->size(), bytes.size());
}

// A regular file larger than a block is read by position beyond its first
// block: reads that jump back and forth across it, short and long, across the
// first block's end and up to the file's end, each find the file's bytes.
TEST_F(Pass1Files, InputStreamReadsALargeFileInAnyOrder) {
  Bytes bytes(5 * 65536 + 123);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 13 + i / 4093) & 0xFF);
  const std::string path = put("large.bin", bytes);
  std::unique_ptr<linker::InputStream> in = linker::InputStream::open(path);
  ASSERT_NE(in, nullptr);
  uint64_t state = 12345;
  auto next = [&state](uint64_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % below;
  };
  for (int step = 0; step < 400; ++step) {
    // Mostly short reads near the last one, now and then a jump or a long read.
    const uint64_t at =
        step % 5 == 0 ? next(bytes.size() + 100) : std::min<uint64_t>(in->tell() + next(3000), bytes.size() + 10);
    const size_t n = step % 7 == 0 ? static_cast<size_t>(next(150000)) + 1 : static_cast<size_t>(next(40)) + 1;
    SCOPED_TRACE(testing::Message() << "step " << step << ": " << n << " bytes at " << at);
    in->seek(at);
    std::vector<uint8_t> got(n, 0xEE);
    const size_t expected = at >= bytes.size() ? 0 : std::min<size_t>(n, bytes.size() - at);
    // Every third step reads in one piece, the others a byte at a time.
    size_t k = 0;
    if (step % 3 == 0) {
      k = in->read(got.data(), n);
    } else {
      for (int c; k < n && (c = in->get()) >= 0; ++k) got[k] = static_cast<uint8_t>(c);
    }
    ASSERT_EQ(k, expected);
    EXPECT_EQ(in->tell(), at + expected);
    for (size_t i = 0; i < expected; ++i) ASSERT_EQ(got[i], bytes[at + i]) << i;
  }
  EXPECT_EQ(in->size(), bytes.size());
}

TEST_F(Pass1Files, InputStreamOpening) {
  const std::string empty = put("empty.o", Bytes{});
  std::unique_ptr<linker::InputStream> in = linker::InputStream::open(empty);
  ASSERT_NE(in, nullptr);  // an empty file opens; its first read comes up short
  uint8_t b[24];
  EXPECT_EQ(in->read(b, sizeof b), 0u);
  EXPECT_EQ(in->get(), -1);
  EXPECT_EQ(linker::InputStream::open(box.path("missing.o").string()), nullptr);
  EXPECT_EQ(linker::InputStream::open(box.dir().string()), nullptr);  // a directory
}

// A pipe gives what its writer has written so far: a read that comes up
// short there is no end of the file. The writer sends three pieces with
// pauses between them, so that the reader meets each piece alone.
TEST_F(Pass1Files, InputStreamReadsAPipeToItsEnd) {
  const std::string fifo = box.path("pipe.o").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Bytes bytes(3000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (size_t at = 0; at < bytes.size(); at += 1000) {
      if (::write(fd, bytes.data() + at, 1000) != 1000) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
  });
  std::unique_ptr<linker::InputStream> in = linker::InputStream::open(fifo);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->size(), bytes.size());
  std::vector<uint8_t> got(bytes.size());
  in->seek(0);
  EXPECT_EQ(in->read(got.data(), got.size()), bytes.size());
  EXPECT_EQ(got, bytes);
  EXPECT_FALSE(in->identity());  // a pipe is no file an output could replace
  writer.join();
}

// The memory of a stream that is done is read into by the next one: the
// next file's bytes are all it shows, however much larger the last one was.
TEST_F(Pass1Files, InputStreamReusesTheMemoryOfTheLastOne) {
  const std::string big = put("big.o", Bytes(100000, 0xAA));
  const std::string small = put("small.o", Bytes{1, 2, 3});
  std::unique_ptr<linker::InputStream> first = linker::InputStream::open(big);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size(), 100000u);
  linker::InputBuffer memory = first->release_buffer();
  EXPECT_GE(memory.capacity, 100000u);
  const uint8_t* before = memory.data.get();
  std::unique_ptr<linker::InputStream> second = linker::InputStream::open(small, {}, std::move(memory));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->held_bytes(), before);  // the same memory
  uint8_t got[8] = {};
  EXPECT_EQ(second->read(got, sizeof got), 3u);
  EXPECT_EQ(Bytes(got, got + 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(second->size(), 3u);
  second->seek(3);
  EXPECT_EQ(second->get(), -1);
  second->seek(50000);
  EXPECT_EQ(second->read(got, sizeof got), 0u);
}

// A stream opened on a file knows the file on disk, whatever its name: the
// same file through a hard link is the same, a copy is not.
TEST_F(Pass1Files, InputStreamKnowsTheFileItRead) {
  const std::string path = put("one.o", Bytes{1, 2, 3});
  put("copy.o", Bytes{1, 2, 3});
  std::filesystem::create_hard_link(path, box.path("link.o"));
  std::unique_ptr<linker::InputStream> in = linker::InputStream::open(path);
  ASSERT_NE(in, nullptr);
  ASSERT_TRUE(in->identity());
  EXPECT_EQ(in->identity(), linker::identity_of_path(box.path("link.o").string()));
  EXPECT_NE(in->identity(), linker::identity_of_path(box.path("copy.o").string()));
  EXPECT_FALSE(linker::identity_of_path(box.path("missing.o").string()));
  EXPECT_FALSE(linker::InputStream::from_bytes({1, 2, 3})->identity());
}

// A stream that gives `good` bytes of a file and then fails as a disk with a
// bad sector does: the read returns -1 with EIO.
struct FailingFile {
  Bytes bytes;
  size_t good;
  size_t pos = 0;
};

std::FILE* open_failing(FailingFile& f) {
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buf, size_t n) -> ssize_t {
    auto* ff = static_cast<FailingFile*>(cookie);
    if (ff->pos >= ff->good) {
      errno = EIO;
      return -1;
    }
    size_t k = std::min(n, ff->good - ff->pos);
    std::memcpy(buf, ff->bytes.data() + ff->pos, k);
    ff->pos += k;
    return static_cast<ssize_t>(k);
  };
  return fopencookie(&f, "rb", io);
}

TEST_F(Pass1Files, InputStreamReportsAReadErrorInsteadOfAnEnd) {
  FailingFile file{Bytes(200000, 0x5A), 70000};  // fails in the second block
  std::vector<linker::ReadFailure> failures;
  auto in = linker::InputStream::open(open_failing(file), [&](linker::ReadFailure why) { failures.push_back(why); });
  ASSERT_NE(in, nullptr);
  uint8_t b[16];
  in->seek(100);
  EXPECT_EQ(in->read(b, sizeof b), sizeof b);  // the first block is whole
  EXPECT_TRUE(failures.empty());
  in->seek(65530);
  EXPECT_EQ(in->read(b, sizeof b), sizeof b);  // the second block failed after what it gave
  EXPECT_EQ(failures, (std::vector<linker::ReadFailure>{linker::ReadFailure::kReadError}));
  in->seek(100000);
  EXPECT_EQ(in->get(), -1);
  EXPECT_EQ(failures.size(), 1u);  // told once only
  EXPECT_TRUE(in->failed());
}

TEST_F(Pass1Files, InputStreamRefusesAFileWhoseFirstBlockFails) {
  FailingFile file{Bytes(100, 1), 0};
  bool told = false;
  EXPECT_EQ(linker::InputStream::open(open_failing(file), [&](linker::ReadFailure) { told = true; }), nullptr);
  EXPECT_FALSE(told);  // refused like a file that cannot be opened
}

// The linker's handler: a read error ends the link with the message of the
// pass that reads, a failed allocation with "Insufficent memory!", and the
// context names the file.
TEST_F(Pass1Files, InputFailureEndsTheLinkWithItsMessage) {
  struct Case {
    int pass;
    linker::ReadFailure why;
    const char* message;
  };
  const Case cases[] = {
      {1, linker::ReadFailure::kReadError, "Can't open."},
      {2, linker::ReadFailure::kReadError, "Cannot read module on pass2."},
      {1, linker::ReadFailure::kNoMemory, "Insufficent memory!"},
      {2, linker::ReadFailure::kNoMemory, "Insufficent memory!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Pass1Context p;
    p.ctx.pass = c.pass;
    p.ctx.current_file_name = "bad.o";
    p.ctx.current_file = &p.ctx.current_file_name;
    p.ctx.module_header.name[0] = 0;
    int status = -1;
    try {
      linker::input_failed(p.ctx, c.why);
    } catch (const linker::LinkAbort& abort) {
      status = abort.status;
    }
    EXPECT_EQ(status, linker::kFatalStatus);
    EXPECT_EQ(p.messages(), std::string("file: bad.o ") + c.message + "\n");
  }
}

// In pass 2 a module cut short by a read error must not load as if its file
// ended there: that gave a short image and status 0.
TEST_F(Pass1Files, ReadErrorInPass2IsNotTheEndOfTheModule) {
  // The module starts 50 bytes before the end of the first 64 KB block, so
  // its items run on into the second block, which fails.
  constexpr uint32_t kOffset = 65536 - 50;
  Module m("LONG");
  m.bytes(Bytes(200, 0x11));
  Bytes object(kOffset, 0);
  const Bytes module = object_file({m});
  object.insert(object.end(), module.begin(), module.end());
  FailingFile file{object, 65536 + 10};
  Pass1Context p;
  p.ctx.pass = 2;
  p.ctx.current_file_name = "long.o";
  p.ctx.current_file = &p.ctx.current_file_name;
  p.ctx.input_stream =
      linker::InputStream::open(open_failing(file), [&](linker::ReadFailure why) { linker::input_failed(p.ctx, why); });
  ASSERT_NE(p.ctx.input_stream, nullptr);
  linker::allocate_buffers(p.ctx, 30);
  p.ctx.max_symbol_records = 1;
  p.ctx.max_value_records = 1;
  p.ctx.symbol_slots.assign(1, 0);
  p.ctx.value_slots.assign(1, 0);
  int status = -1;
  try {
    linker::load_module(p.ctx, kOffset);
  } catch (const linker::LinkAbort& abort) {
    status = abort.status;
  }
  EXPECT_EQ(status, linker::kFatalStatus);
  EXPECT_EQ(p.messages(), "file: long.o(LONG) Cannot read module on pass2.\n");
}

}  // namespace
