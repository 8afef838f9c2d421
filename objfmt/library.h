// The library file: a chain of 1024-byte directory blocks of 102 entries
// (a name and the block of the module that defines it), and the modules,
// each on a 128-byte block boundary. Block n starts at byte n * 128.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "objfmt/format_error.h"
#include "objfmt/module.h"
#include "objfmt/records.h"

namespace objfmt {

constexpr uint32_t kLibraryBlockSize = 128;
constexpr uint32_t kDirectoryBlockSize = 1024;
constexpr int kDirectoryEntries = 102;
constexpr int kDirectoryEntrySize = 10;
constexpr uint32_t kBlocksPerDirectory = kDirectoryBlockSize / kLibraryBlockSize;

struct DirectoryEntry {
  Name8 name{};
  uint16_t block = 0;  // of the module's header; 0 ends the whole directory
};

// Fields of a directory block held in a 1024-byte buffer.
inline uint16_t directory_magic(const uint8_t* dir) { return get_word(dir); }
inline uint16_t directory_next_block(const uint8_t* dir) { return get_word(dir + 2); }
// Inline, as a library search decodes every entry of the directory.
inline DirectoryEntry decode_directory_entry(const uint8_t* dir, int index) {
  const uint8_t* e = dir + 4 + index * kDirectoryEntrySize;
  DirectoryEntry entry;
  std::copy(e, e + 8, entry.name.begin());
  entry.block = get_word(e + 8);
  return entry;
}
// A whole block: magic, next_block, up to 102 entries, zeros behind them.
void encode_directory_block(uint8_t* dir, uint16_t magic, uint16_t next_block,
                            const std::vector<DirectoryEntry>& entries);

struct DirectoryBlock {
  uint16_t block = 0;  // where it lies
  uint16_t magic = 0;
  uint16_t next_block = 0;
  std::vector<DirectoryEntry> entries;  // up to, not including, an entry of block 0
  bool ends_directory = false;          // it holds the entry of block 0
  bool cut_short = false;               // the file ends inside it; the rest reads as zero
};

// Walks the directory once, front to back, as a library search does: from
// block 0 along next_block, until an entry of block 0 or a next_block of 0.
// False when a directory block lies outside the file or the chain comes back
// to a block it has passed.
bool read_directory(const uint8_t* file, size_t file_size, std::vector<DirectoryBlock>& blocks, FormatError& error);

// The modules a directory leads to, each once, in the order of their first
// entries. False at an entry that points outside the file or to no module;
// a module read in part is then the last one in `modules`.
bool read_library_modules(const uint8_t* file, size_t file_size, const std::vector<DirectoryBlock>& blocks,
                          std::vector<ObjectModule>& modules, FormatError& error);

// An entry of a library to write: a name and the module it leads to.
struct LibraryEntry {
  Name8 name{};
  size_t module = 0;  // index into the modules
};

// Lays a library out: the directory blocks first, chained in order, holding
// the entries in the order given; then the modules in the order given, each
// on a block boundary; the file padded with zeros to a whole block. False
// when the library would need block numbers past 16 bits.
bool write_library(const std::vector<Bytes>& modules, const std::vector<LibraryEntry>& entries, Bytes& out,
                   FormatError& error);

}  // namespace objfmt
