// The paged output image, driven in-process: target addresses become file
// positions, a small pool of page buffers is backed by the output file, and
// the final flush leaves a file of exactly output_size bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "linker/link_context.h"
#include "linker/pass2/image_writer.h"
#include "linker/pass2/output_formats.h"
#include "tests/linker/pass2_fixture.h"
#include "tools/objbuild/object_builder.h"

namespace {

using linker::LinkContext;
using pass2test::Bytes;
using pass2test::CapturedOutput;
using pass2test::hex;
using pass2test::status_of;

constexpr int kPage = linker::kPageSize;

// An image writer on a file in a sandbox, opened the way pass 2 opens it
// (the bare-image hooks unless told otherwise).
class Writer {
 public:
  Writer(int buffers, uint32_t image_size, uint16_t base = 0, linker::FormatHook open = linker::image_open) {
    ctx.out = out.file();
    ctx.output_name = path();
    ctx.image_size = image_size;
    ctx.base_address = base;
    ctx.open_hook = open;
    linker::allocate_buffers(ctx, buffers);
    linker::open_output(ctx);
  }

  std::string path() const { return sb.path("out.img").string(); }
  // The file the writer has open: the image is made beside its target.
  std::string backing_path() const { return "/proc/self/fd/" + std::to_string(fileno(ctx.output_fd.stream())); }

  void store(uint16_t addr, uint8_t b, uint16_t segment = 0) {
    ctx.cur_segment = segment;
    linker::set_address(ctx, addr);
    linker::emit_byte(ctx, b);
  }
  // Stores a byte in the page that holds file position pos (base 0).
  void touch_page(int page) { store(static_cast<uint16_t>(page * kPage), static_cast<uint8_t>(0x40 + page)); }

  // What the file holds at this moment, before the final flush: the image is
  // made beside its target, so this reads the file the writer has open.
  Bytes file_now() const {
    std::ifstream in(backing_path(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  Bytes finish() {
    linker::flush_image(ctx);
    linker::close_output(ctx);
    return sb.read("out.img");
  }

  int buffer_of(int page) const {
    const linker::PageBuffer* b = ctx.page_table[page].buffer;
    return b ? static_cast<int>(b - ctx.buffers.data()) : -1;
  }

  testsupport::Sandbox sb;
  CapturedOutput out;
  LinkContext ctx;
};

// ---- Stores in any order against an image built in memory ----

class ScatteredStores : public ::testing::TestWithParam<int> {};

TEST_P(ScatteredStores, FileMatchesImageBuiltInMemory) {
  // 41 pages and a partial one; pages 10 to 12 are never touched and must
  // come out as zeros. Base 0x100, so address A lies at file position A - 0x100.
  constexpr uint32_t kSize = 41 * kPage + 300;
  constexpr uint16_t kBase = 0x100;
  Writer w(GetParam(), kSize, kBase);
  Bytes model(kSize, 0);
  std::mt19937 rng(20240611u + static_cast<unsigned>(GetParam()));

  auto random_pos = [&](uint32_t room) {
    for (;;) {
      uint32_t pos = std::uniform_int_distribution<uint32_t>(0, kSize - room)(rng);
      uint32_t first = pos / kPage, last = (pos + room - 1) / kPage;
      if (last < 10 || first > 12) return pos;
    }
  };
  for (int i = 0; i < 6000; ++i) {
    uint16_t segment = static_cast<uint16_t>(rng() & 1);  // both bases are equal in this format
    switch (rng() % 3) {
      case 0: {  // one byte
        uint32_t pos = random_pos(1);
        uint8_t b = static_cast<uint8_t>(rng());
        w.store(static_cast<uint16_t>(kBase + pos), b, segment);
        model[pos] = b;
        break;
      }
      case 1: {  // a word, low byte first
        uint32_t pos = random_pos(2);
        uint16_t v = static_cast<uint16_t>(rng());
        w.ctx.cur_segment = segment;
        linker::set_address(w.ctx, static_cast<uint16_t>(kBase + pos));
        linker::emit_word(w.ctx, v);
        model[pos] = static_cast<uint8_t>(v & 0xFF);
        model[pos + 1] = static_cast<uint8_t>(v >> 8);
        break;
      }
      default: {  // a run after one set_address, often across a page boundary
        uint32_t len = std::uniform_int_distribution<uint32_t>(1, 64)(rng);
        uint32_t pos = random_pos(len);
        w.ctx.cur_segment = segment;
        linker::set_address(w.ctx, static_cast<uint16_t>(kBase + pos));
        for (uint32_t k = 0; k < len; ++k) {
          uint8_t b = static_cast<uint8_t>(rng());
          linker::emit_byte(w.ctx, b);
          model[pos + k] = b;
        }
        EXPECT_EQ(w.ctx.pc, static_cast<uint16_t>(kBase + pos + len));
        break;
      }
    }
  }
  Bytes file = w.finish();
  ASSERT_EQ(file.size(), kSize);
  EXPECT_EQ(hex(file), hex(model));
  EXPECT_EQ(w.out.text(), "");
}

INSTANTIATE_TEST_SUITE_P(PoolSizes, ScatteredStores, ::testing::Values(1, 2, 3, 30),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "_buffers"; });

TEST(ImageWriter, OneBufferWritesEachPageOutBeforeLoadingTheNext) {
  Writer w(1, 3 * kPage);
  w.store(5, 0x11);
  EXPECT_EQ(w.file_now().size(), 0u) << "page 0 is still only in its buffer";

  w.store(kPage + 7, 0x22);  // page 1: page 0 goes to the file first
  Bytes now = w.file_now();
  ASSERT_EQ(now.size(), static_cast<size_t>(kPage));
  EXPECT_EQ(now[5], 0x11);

  w.store(3, 0x33);  // page 0 again: page 1 is written out, page 0 read back
  now = w.file_now();
  ASSERT_EQ(now.size(), static_cast<size_t>(2 * kPage));
  EXPECT_EQ(now[kPage + 7], 0x22);
  EXPECT_EQ(w.buffer_of(0), 0);
  EXPECT_EQ(w.buffer_of(1), -1);

  Bytes expected(3 * kPage, 0);
  expected[3] = 0x33;
  expected[5] = 0x11;  // survived the trip through the file
  expected[kPage + 7] = 0x22;
  EXPECT_EQ(hex(w.finish()), hex(expected));
}

// ---- Which buffer is given up ----

struct LruCase {
  const char* name;
  uint16_t clock;           // use_clock before the first store
  std::vector<int> pages;   // pages touched in turn, one byte each
  std::vector<int> buffer;  // the buffer that holds each page once touched
};

class LeastRecentlyUsed : public ::testing::TestWithParam<LruCase> {};

TEST_P(LeastRecentlyUsed, OldestBufferIsGivenUp) {
  const LruCase& c = GetParam();
  Writer w(3, 8 * kPage);
  w.ctx.use_clock = c.clock;
  Bytes expected(8 * kPage, 0);
  for (size_t i = 0; i < c.pages.size(); ++i) {
    w.touch_page(c.pages[i]);
    expected[static_cast<size_t>(c.pages[i]) * kPage] = static_cast<uint8_t>(0x40 + c.pages[i]);
    EXPECT_EQ(w.buffer_of(c.pages[i]), c.buffer[i]) << "touch " << i << " of page " << c.pages[i];
  }
  EXPECT_EQ(hex(w.finish()), hex(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, LeastRecentlyUsed,
                         ::testing::Values(
                             // Unused buffers are taken first, in pool order; then the oldest goes.
                             LruCase{"oldest_goes", 0, {0, 1, 2, 0, 3, 4, 5}, {0, 1, 2, 0, 1, 2, 0}},
                             // Stamps 65534, 65535, 0: page 0 is the oldest although its stamp is the largest.
                             LruCase{"clock_wraps_under_the_pool", 65534, {0, 1, 2, 3, 4}, {0, 1, 2, 0, 1}},
                             // Page 0 is touched again just after the wrap (stamp 0) and is the newest.
                             LruCase{"newest_after_wrap_stays", 65533, {0, 1, 2, 0, 3}, {0, 1, 2, 0, 1}},
                             // A page kept busy is never given up.
                             LruCase{"busy_page_stays", 0, {0, 1, 2, 0, 3, 0, 4, 0, 5}, {0, 1, 2, 0, 1, 0, 2, 0, 1}}),
                         [](const ::testing::TestParamInfo<LruCase>& p) { return std::string(p.param.name); });

struct TieCase {
  const char* name;
  uint16_t stamps[3];
  uint16_t clock;
  int chosen;
};

class EqualAges : public ::testing::TestWithParam<TieCase> {};

TEST_P(EqualAges, TieGoesToTheBufferNearestTheStart) {
  const TieCase& c = GetParam();
  Writer w(3, 8 * kPage);
  for (int page = 0; page < 3; ++page) w.touch_page(page);
  for (int i = 0; i < 3; ++i) w.ctx.buffers[static_cast<size_t>(i)].stamp = c.stamps[i];
  w.ctx.use_clock = c.clock;
  w.touch_page(5);
  EXPECT_EQ(w.buffer_of(5), c.chosen);
  EXPECT_EQ(w.buffer_of(c.chosen), -1) << "the page it held went back to the file";
}

INSTANTIATE_TEST_SUITE_P(Cases, EqualAges,
                         ::testing::Values(TieCase{"all_equal", {5, 5, 5}, 9, 0},
                                           TieCase{"later_pair_oldest", {7, 3, 3}, 9, 1},
                                           TieCase{"first_and_last_oldest", {2, 8, 2}, 9, 0},
                                           TieCase{"all_ages_zero", {9, 9, 9}, 9, 0},
                                           TieCase{"ages_across_wrap", {65535, 65535, 1}, 2, 0},
                                           TieCase{"strictly_oldest_in_middle", {8, 2, 5}, 9, 1}),
                         [](const ::testing::TestParamInfo<TieCase>& p) { return std::string(p.param.name); });

// ---- File length and untouched bytes ----

struct LengthCase {
  uint32_t size;
  std::vector<uint32_t> positions;  // file positions that receive a byte
};

class FileLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(FileLength, FileIsOutputSizeLongWithZerosWhereNothingWasStored) {
  const LengthCase& c = GetParam();
  Writer w(2, c.size);
  Bytes expected(c.size, 0);
  for (uint32_t pos : c.positions) {
    w.store(static_cast<uint16_t>(pos), 0xA5);
    expected[pos] = 0xA5;
  }
  EXPECT_EQ(hex(w.finish()), hex(expected));
  EXPECT_EQ(w.ctx.last_page, c.size / kPage);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileLength,
                         ::testing::Values(LengthCase{0, {}},                         // nothing at all: an empty file
                                           LengthCase{2, {1}}, LengthCase{1022, {}},  // one partial page, never touched
                                           LengthCase{1024, {1023}},                  // the last page holds nothing
                                           LengthCase{3072, {}},                      // whole pages, none touched
                                           LengthCase{3072, {3071}},
                                           LengthCase{1026, {1024, 1025}},  // two bytes in the last page
                                           LengthCase{5000, {4999}},        // only the last page touched
                                           LengthCase{5000, {0}},           // the last page never touched
                                           LengthCase{9 * 1024 + 2, {2048, 7000}}),
                         [](const auto& info) {
                           // The length, then the offsets stored at: length_5000_at_4999.
                           std::string name = "length_" + std::to_string(info.param.size);
                           if (info.param.positions.empty()) return name + "_nothing_stored";
                           name += "_at";
                           for (auto at : info.param.positions) name += "_" + std::to_string(at);
                           return name;
                         });

TEST(ImageWriter, ProgramOf128KOrMoreIsTooLarge) {
  struct Case {
    uint32_t size;
    bool fatal;
  };
  for (const Case& c : {Case{131070, false}, Case{131071, false}, Case{131072, true}, Case{200000, true}}) {
    SCOPED_TRACE(c.size);
    CapturedOutput out;
    LinkContext ctx;
    ctx.out = out.file();
    ctx.image_size = c.size;
    int status = status_of([&] { linker::set_output_size(ctx, c.size); });
    if (c.fatal) {
      EXPECT_EQ(status, 10);
      EXPECT_EQ(out.text(), "Program is too large to link.\n");
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(out.text(), "");
      EXPECT_EQ(ctx.last_page, 127);
    }
  }
}

TEST(ImageWriter, FirstByteWithoutAddressLandsBehindTheHeader) {
  // An open hook that reserves 10 bytes of header, as an overlay does.
  Writer w(1, 100, 0, [](LinkContext& ctx) {
    linker::set_output_size(ctx, ctx.image_size + 10);
    ctx.cbase = ctx.dbase = 10;
  });
  EXPECT_EQ(w.ctx.out_pos, 10);
  linker::emit_byte(w.ctx, 0x77);
  Bytes expected(110, 0);
  expected[10] = 0x77;
  EXPECT_EQ(hex(w.finish()), hex(expected));
}

TEST(ImageWriter, DataAddressesTakeTheDataBase) {
  Writer w(1, 0x200, 0, [](LinkContext& ctx) {
    linker::set_output_size(ctx, ctx.image_size);
    ctx.cbase = 0;
    ctx.dbase = 0x100;
  });
  w.store(5, 0xC0, 0);
  w.store(5, 0xDA, 1);
  Bytes expected(0x200, 0);
  expected[5] = 0xC0;
  expected[0x105] = 0xDA;
  EXPECT_EQ(hex(w.finish()), hex(expected));
}

// ---- Positions set_address rejects ----

enum class Outcome { Stored, Dropped, Fatal };

struct AddressCase {
  const char* name;
  uint32_t header;  // header length: 0 as in com and image, 10 as in ovr
  uint16_t addr;
  Outcome outcome;
  uint32_t pos;  // where a stored byte lands
};

class RejectedAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(RejectedAddress, SetAddressIsSilentAndOnlyAStoreThereIsFatal) {
  const AddressCase& c = GetParam();
  // Base 0x100; 0x200 bytes of image behind the header.
  Writer w(1, 0x200, 0x100, c.header ? linker::ovr_open : linker::image_open);
  const uint32_t size = 0x200 + c.header;
  linker::set_address(w.ctx, c.addr);
  EXPECT_EQ(w.out.text(), "") << "set_address reports nothing";
  EXPECT_EQ(w.ctx.pc, c.addr);

  int status = status_of([&] { linker::emit_byte(w.ctx, 0x5A); });
  if (c.outcome == Outcome::Fatal) {
    EXPECT_EQ(status, 10);
    EXPECT_EQ(w.out.text(), "Attempt to initialize data in root.\n");
    return;
  }
  EXPECT_EQ(status, -1);
  EXPECT_EQ(w.out.text(), "");
  Bytes expected(size, 0);
  if (c.outcome == Outcome::Stored) expected[c.pos] = 0x5A;
  EXPECT_EQ(hex(w.finish()), hex(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, RejectedAddress,
                         ::testing::Values(AddressCase{"at_base", 0, 0x100, Outcome::Stored, 0},
                                           AddressCase{"just_below_base", 0, 0x0FF, Outcome::Fatal, 0},
                                           AddressCase{"address_zero", 0, 0x000, Outcome::Fatal, 0},
                                           AddressCase{"last_byte", 0, 0x2FF, Outcome::Stored, 0x1FF},
                                           // Exactly the end of the file is accepted; what goes there is dropped.
                                           AddressCase{"end_of_file", 0, 0x300, Outcome::Dropped, 0},
                                           AddressCase{"past_end", 0, 0x301, Outcome::Fatal, 0},
                                           AddressCase{"top_of_memory", 0, 0xFFFF, Outcome::Fatal, 0},
                                           // Behind a 10-byte header the ten addresses below the base map to it.
                                           AddressCase{"header_start", 10, 0x0F6, Outcome::Stored, 0},
                                           AddressCase{"below_header", 10, 0x0F5, Outcome::Fatal, 0},
                                           AddressCase{"base_behind_header", 10, 0x100, Outcome::Stored, 10}),
                         [](const ::testing::TestParamInfo<AddressCase>& p) { return std::string(p.param.name); });

// ---- Bytes stored past the end of the file ----

TEST(ImageWriter, BytesPastOutputSizeAreDroppedAndDisturbNoPage) {
  struct Case {
    uint32_t size;
    uint16_t from;
    int count;
  };
  // A partial last page, an end on a page boundary, and a run long enough to
  // reach where a following page would lie.
  for (const Case& c : {Case{1030, 1026, 10}, Case{2048, 2040, 20}, Case{2050, 2046, 1100}}) {
    SCOPED_TRACE(c.size);
    Writer w(1, c.size);
    Bytes expected(c.size, 0);
    w.store(0, 0x01);  // page 0 holds something of its own
    expected[0] = 0x01;
    linker::set_address(w.ctx, c.from);
    for (int i = 0; i < c.count; ++i) {
      uint8_t b = static_cast<uint8_t>(0x80 + i);
      linker::emit_byte(w.ctx, b);
      if (c.from + static_cast<uint32_t>(i) < c.size) expected[c.from + static_cast<size_t>(i)] = b;
    }
    EXPECT_EQ(w.ctx.pc, static_cast<uint16_t>(c.from + c.count)) << "dropped bytes still advance pc";
    w.store(1, 0x02);  // back to page 0 and out again: nothing moved
    expected[1] = 0x02;
    EXPECT_EQ(hex(w.finish()), hex(expected));
    EXPECT_EQ(w.out.text(), "");
  }
}

// ---- Failures of the file ----

TEST(ImageWriter, OutputThatCannotBeCreatedIsFatal) {
  testsupport::Sandbox sb;
  CapturedOutput out;
  LinkContext ctx;
  ctx.out = out.file();
  ctx.output_name = sb.path("no/such/dir/out.com").string();
  ctx.open_hook = linker::com_open;
  linker::allocate_buffers(ctx, 1);
  EXPECT_EQ(status_of([&] { linker::open_output(ctx); }), 10);
  EXPECT_EQ(out.text(), "Cannot create output file: " + ctx.output_name + "\n");
}

TEST(ImageWriter, FullDiskIsFatal) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no device that is always full";
  CapturedOutput out;
  LinkContext ctx;
  ctx.out = out.file();
  ctx.output_name = "/dev/full";
  ctx.image_size = 4 * kPage;
  ctx.open_hook = linker::image_open;
  linker::allocate_buffers(ctx, 1);
  linker::open_output(ctx);
  linker::set_address(ctx, 0);
  linker::emit_byte(ctx, 1);
  linker::set_address(ctx, kPage);
  EXPECT_EQ(status_of([&] { linker::emit_byte(ctx, 2); }), 10) << "page 0 cannot go out";
  EXPECT_EQ(out.text(), "Out of disk space!\n");
}

TEST(ImageWriter, PageThatCannotBeReadBackIsFatal) {
  Writer w(1, 4 * kPage);
  w.touch_page(3);
  w.touch_page(0);  // page 3 now lies in the file only
  std::filesystem::resize_file(w.backing_path(), 0);
  // Page 0 goes out again (the file is 1 KB long now); page 3 is not there.
  EXPECT_EQ(status_of([&] { w.touch_page(3); }), 10);
  EXPECT_EQ(w.out.text(), "I/O error (0) reading output file\n");
}

// ---- The same, through the linker program ----

TEST(ImageWriterLink, ModulesThatStoreNothingGiveZerosBehindTheJump) {
  // 0x900 bytes of code declared, none stored: the file is the jump and zeros.
  objbuild::Module m("EMPTY");
  m.code_size(0x900);
  testsupport::Sandbox sb;
  pass2test::LinkResult r = pass2test::link_in(sb, {{"e.o", objbuild::object_file({m})}}, {"e.o"}, "e.com");
  EXPECT_EQ(r.run.output, pass2test::kBanner + pass2test::summary(0x100, 0x900, 0, 0, 0x904));
  EXPECT_EQ(r.run.status, 0);
  Bytes expected(0x904, 0);
  pass2test::put(expected, 0, {0xC3, 0x03, 0x01});
  EXPECT_EQ(hex(r.image), hex(expected));
}

TEST(ImageWriterLink, OutputThatCannotBeCreated) {
  objbuild::Module m("M");
  m.bytes({0xC9});
  testsupport::Sandbox sb;
  pass2test::LinkResult r =
      pass2test::link_in(sb, {{"m.o", objbuild::object_file({m})}}, {"-o", "no/dir/m.com", "m.o"}, "no/dir/m.com");
  // No file context: no input file is open yet when the image is created.
  EXPECT_EQ(r.run.output,
            pass2test::kBanner + pass2test::summary(0x100, 1, 0, 0, 4) + "Cannot create output file: no/dir/m.com\n");
  EXPECT_EQ(r.run.status, 10);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"m.o"});
}

TEST(ImageWriterLink, ByteBelowTheBaseOfAComProgram) {
  objbuild::Module m("LOW");
  const uint16_t low = m.local("low", objbuild::ABS, 0x00FF);
  m.bytes({0xC9}).data_at(low).bytes({0x01});
  testsupport::Sandbox sb;
  pass2test::LinkResult r = pass2test::link_in(sb, {{"low.o", objbuild::object_file({m})}}, {"low.o"}, "low.com");
  EXPECT_EQ(r.run.output, pass2test::kBanner + pass2test::summary(0x100, 1, 0, 0, 4) +
                              "file: low.o(LOW) Attempt to initialize data in root.\n");
  EXPECT_EQ(r.run.status, 10);
}

// ---- The verbose line of open_output ----

struct BaseCase {
  const char* name;
  linker::FormatHook open;
  uint16_t base;
  const char* line;
};

class VerboseBases : public ::testing::TestWithParam<BaseCase> {};

TEST_P(VerboseBases, OpenOutputShowsBothBasesAs32BitHex) {
  const BaseCase& c = GetParam();
  testsupport::Sandbox sb;
  CapturedOutput out;
  LinkContext ctx;
  ctx.out = out.file();
  ctx.verbose_on = true;
  ctx.output_name = sb.path("x").string();
  ctx.base_address = c.base;
  ctx.image_size = 0x100;
  ctx.open_hook = c.open;
  linker::allocate_buffers(ctx, 1);
  linker::open_output(ctx);
  EXPECT_EQ(out.text(), std::string(c.line) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerboseBases,
    ::testing::Values(BaseCase{"com_at_0x100", linker::com_open, 0x100, "Cbase: ffffff00,  Dbase: ffffff00"},
                      BaseCase{"image_at_0", linker::image_open, 0, "Cbase: 0,  Dbase: 0"},
                      BaseCase{"image_at_0x8000", linker::image_open, 0x8000, "Cbase: ffff8000,  Dbase: ffff8000"},
                      BaseCase{"ovr_at_0", linker::ovr_open, 0, "Cbase: a,  Dbase: a"},
                      BaseCase{"ovr_at_0x2345", linker::ovr_open, 0x2345, "Cbase: ffffdcc5,  Dbase: ffffdcc5"}),
    [](const ::testing::TestParamInfo<BaseCase>& p) { return std::string(p.param.name); });

TEST(ImageWriter, OpenOutputIsQuietWithoutVerbose) {
  Writer w(1, 0x100, 0x100, linker::com_open);
  EXPECT_EQ(w.out.text(), "");
  EXPECT_EQ(w.ctx.cbase, -0x100);
  EXPECT_EQ(w.ctx.dbase, -0x100);
}

}  // namespace
