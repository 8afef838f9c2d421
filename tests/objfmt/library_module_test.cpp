// Modules and library directories read from files and laid out again.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "objfmt/library.h"
#include "objfmt/module.h"
#include "tools/objbuild/object_builder.h"

namespace {

using objfmt::Bytes;
using objfmt::FormatError;

// Smallest module with every part the tests need. Its items take 9 bytes (literal 2, symbol word
// 2, segment switch 1, literal 4) and the builder closes them with an end item. After them come
// two symbol records of 14 bytes and one value record of 6, so 34 bytes of records end the file.
// The fault offsets below rest on these sizes; a change here moves them.
objbuild::Module sample(const std::string& name) {
  objbuild::Module m(name);
  m.global(name, objbuild::CODE, 0);
  const uint16_t e = m.external("ext");
  m.value_record(objbuild::DATA, 2);
  m.bytes({0xCD}).word(objbuild::op::symbol(e)).to_data().bytes({1, 2, 3});
  return m;
}

TEST(ReadModule, FindsRecordsAndItemsInBothLayouts) {
  for (bool first : {false, true}) {
    objbuild::Module m = sample("A");
    m.symbols_first(first);
    const Bytes file = m.build();
    objfmt::ObjectModule read;
    FormatError e;
    ASSERT_TRUE(objfmt::read_module(file.data(), file.size(), 0, read, e)) << e.message;
    ASSERT_EQ(read.symbols.size(), 2u);
    EXPECT_EQ(objfmt::name_text(read.symbols[1].name), "ext");
    ASSERT_EQ(read.values.size(), 1u);
    EXPECT_EQ(read.values[0].value, 2);
    // With the records first, the items start at value_end only because this sample's records fill
    // their ranges exactly; a remainder is tested at the end of the file.
    EXPECT_EQ(read.items_offset, first ? read.header.value_end : 24u);
    EXPECT_TRUE(read.items_ended);
    EXPECT_EQ(read.extent, file.size());
  }
}

TEST(ReadModule, LaysOutAgainByteForByte) {
  const Bytes file = sample("A").build();
  objfmt::ObjectModule read;
  FormatError e;
  ASSERT_TRUE(objfmt::read_module(file.data(), file.size(), 0, read, e));
  // items_length counts the end item too, so the slice is complete and the layout call needs
  // nothing added. The final `false` asks for the items before the records, as the builder laid
  // them out.
  const Bytes items(file.begin() + 24, file.begin() + 24 + read.items_length);
  EXPECT_EQ(objfmt::lay_out_module(read.header, read.symbols, read.values, items, false), file);
}

TEST(ReadObjectFile, FollowsModuleLengthsAndStopsAtPadding) {
  // Thirty zero bytes are more than a 24-byte header, so the reader cannot stop merely for lack of
  // room; it has to recognise the padding.
  const Bytes file = objbuild::object_file({sample("A"), sample("B")}, Bytes(30, 0));
  std::vector<objfmt::ObjectModule> modules;
  FormatError e;
  ASSERT_TRUE(objfmt::read_object_file(file.data(), file.size(), modules, e));
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(objfmt::name_text(modules[1].header.name), "B");
  EXPECT_EQ(modules[1].offset, modules[0].header.module_length);
}

struct BadModule {
  std::string name;
  Bytes file;
  // Counted from the start of the file; for cut records it is where that group of records begins,
  // not where the bytes run out.
  uint64_t offset;
  std::string message;
};

void PrintTo(const BadModule& c, std::ostream* os) { *os << c.name; }

class DamagedModule : public testing::TestWithParam<BadModule> {};

TEST_P(DamagedModule, IsRefusedWithThePlace) {
  objfmt::ObjectModule m;
  FormatError e;
  EXPECT_FALSE(objfmt::read_module(GetParam().file.data(), GetParam().file.size(), 0, m, e));
  EXPECT_EQ(e.offset, GetParam().offset);
  EXPECT_EQ(e.message, GetParam().message);
}

// Takes its own copy, so the caller's bytes stay whole. `n` must not exceed the size, or resize
// would add zeros instead of cutting.
Bytes cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

// Each case damages one thing so that the earlier checks still pass. SymbolRecordsCut raises value
// end along with value offset; otherwise the offsets would run backwards and that message would
// come first. Its records then reach from 34 bytes before the real end up to 0x3000, far past the
// file. ValueRecordsCut takes 2 bytes from the single 6-byte value record and is reported at that
// record's start. BadItem puts 0xE0 after the sample's 9 bytes of items, hence 24 + 9.
INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedModule,
    testing::Values(
        BadModule{"HeaderCut", cut(sample("A").build(), 20), 0, "module header cut off by the end of the file"},
        BadModule{"ForeignMagic", sample("A").magic(0x1234).build(), 0, "no object module here (magic 0x1234)"},
        BadModule{"OffsetsBackwards", sample("A").override_value_offset(10).build(), 0,
                  "module header offsets run backwards"},
        BadModule{"SymbolRecordsCut", sample("A").override_value_end(0x4000).override_value_offset(0x3000).build(),
                  sample("A").build().size() - 34, "symbol records cut off by the end of the file"},
        BadModule{"ValueRecordsCut", cut(sample("A").build(), sample("A").build().size() - 2),
                  sample("A").build().size() - 6, "value records cut off by the end of the file"},
        BadModule{"BadItem", sample("A").raw({0xE0}).build(), 24 + 9, "unknown loader item 0xe0"}),
    [](const testing::TestParamInfo<BadModule>& info) { return info.param.name; });

TEST(WriteLibrary, ChainsASecondDirectoryBlockAfter102Entries) {
  std::vector<Bytes> modules{sample("A").build()};
  std::vector<objfmt::LibraryEntry> entries;
  // The 0 is an index into `modules`, not a block number; the writer turns it into the block where
  // the module lands.
  for (int i = 0; i < 103; ++i) entries.push_back({objfmt::name_from("n" + std::to_string(i)), 0});
  Bytes lib;
  FormatError e;
  ASSERT_TRUE(objfmt::write_library(modules, entries, lib, e));
  // Two directory blocks (16 blocks), then the module in one block.
  ASSERT_EQ(lib.size(), 17u * 128);
  EXPECT_EQ(objfmt::get_word(lib.data()), objfmt::kLibraryMagic);
  EXPECT_EQ(objfmt::directory_next_block(lib.data()), 8);
  EXPECT_EQ(objfmt::directory_next_block(lib.data() + 1024), 0);
  // The two directory blocks take 1024 bytes each, 8 file blocks of 128, so the module starts at
  // block 16.
  EXPECT_EQ(objfmt::decode_directory_entry(lib.data() + 1024, 0).block, 16);
  std::vector<objfmt::DirectoryBlock> blocks;
  ASSERT_TRUE(objfmt::read_directory(lib.data(), lib.size(), blocks, e));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].entries.size(), 102u);
  EXPECT_EQ(objfmt::name_text(blocks[1].entries[0].name), "n102");
  // The library writer lays out what the builder lays out.
  objbuild::Library built;
  // add_module makes no directory entry of its own; with one, the builder would have 104 entries
  // and the bytes would differ.
  const size_t index = built.add_module(sample("A"));
  for (int i = 0; i < 103; ++i) built.entry_for(index, "n" + std::to_string(i));
  EXPECT_EQ(built.build(), lib);
}

// Directory blocks full to their 102 entries, so that the walk goes on along
// next_block, and one more for B.
objbuild::Library chained_directory(int full_blocks) {
  // A gets only the numbered entries, while add() also enters B under its own name. That entry is
  // the first in the last directory block, so finding it proves the chain was followed.
  objbuild::Library lib;
  const size_t a = lib.add_module(sample("A"));
  for (int i = 0; i < 102 * full_blocks; ++i) lib.entry_for(a, "a" + std::to_string(i));
  lib.add(sample("B"));
  return lib;
}

TEST(ReadDirectory, RefusesAChainThatLoopsOrLeavesTheFile) {
  // Three directory blocks lie at file blocks 0, 8 and 16. The middle one is made to point at
  // itself, and the error names its next_block field, 2 bytes into the block at 1024.
  Bytes lib = chained_directory(2).next_block_override(1, 8).build();
  std::vector<objfmt::DirectoryBlock> blocks;
  FormatError e;
  EXPECT_FALSE(objfmt::read_directory(lib.data(), lib.size(), blocks, e));
  EXPECT_EQ(e.message, "directory chain comes back to block 8");
  EXPECT_EQ(e.offset, 1024u + 2);

  lib = chained_directory(1).next_block_override(0, 500).build();
  EXPECT_FALSE(objfmt::read_directory(lib.data(), lib.size(), blocks, e));
  EXPECT_EQ(e.message, "directory block 500 lies outside the file");
  EXPECT_EQ(e.offset, 2u);

  // The untouched chain must still be read. The vector was used for the refused reads, so a count
  // of 2 also needs nothing of theirs to remain in it.
  lib = chained_directory(1).build();
  ASSERT_TRUE(objfmt::read_directory(lib.data(), lib.size(), blocks, e));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(objfmt::name_text(blocks[1].entries[0].name), "B");
}

// B's entry is present in the directory but comes after the one with block 0, so only A is
// returned. Block 0 holds the directory itself and cannot be the start of a module.
TEST(ReadDirectory, AnEntryOfBlockZeroEndsTheWalk) {
  objbuild::Library lib;
  lib.add(sample("A")).entry("stop", 0).add(sample("B"));
  const Bytes bytes = lib.build();
  std::vector<objfmt::DirectoryBlock> blocks;
  FormatError e;
  ASSERT_TRUE(objfmt::read_directory(bytes.data(), bytes.size(), blocks, e));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].ends_directory);
  EXPECT_EQ(blocks[0].entries.size(), 1u);
}

}  // namespace

namespace {

// With the records first, the value records follow the whole symbol records
// and the loader items the whole value records, as the linker reads them: a
// remainder in the header's offsets is not skipped. (The decoder once began
// the items at value_end, three bytes further on here.)
TEST(ReadModule, ItemsFollowTheWholeRecordsWhenTheOffsetsLeaveARemainder) {
  // clang-format off
  const Bytes file = {
      0x04, 0x1A, 'R', 0, 0, 0, 0, 0, 0, 0,  // magic, name
      0x02, 0x00, 0x00, 0x00, 0x00, 0x00,    // code 2
      0x18, 0x00, 0x18, 0x00, 0x21, 0x00,    // value offset 24, symbol offset 24, value end 33: 1 record and 3 over
      0x28, 0x00,                            // module length 40
      0x03, 0x00, 0x05, 0x00, 0x00, 0x00,    // a value record: data + 5
      0x11, 0xAA, 0xBB,                      // two literal bytes
      0x00,                                  // end
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,    // padding to the module length
  };
  // clang-format on
  objfmt::ObjectModule m;
  FormatError error;
  ASSERT_TRUE(objfmt::read_module(file.data(), file.size(), 0, m, error)) << error.message;
  EXPECT_EQ(m.values.size(), 1u);
  // 24 plus one whole record of 6. Starting at 33 would land on the end item and lose the two
  // literal bytes without any error.
  EXPECT_EQ(m.items_offset, 30u);
  EXPECT_EQ(m.items_length, 4u);
  EXPECT_TRUE(m.items_ended);
}

}  // namespace
