/*
 * Turns library files into lists of directory entries and object modules, and builds such files
 * from their parts. Reading goes in two steps: read_directory follows the chain of directory
 * blocks into a vector, and read_library_modules uses that vector to find and read the modules.
 * Writing fixes the block numbers first and then fills a zeroed buffer. Faults come back as false
 * with a FormatError holding a file offset and a message.
 */
#include "objfmt/library.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>

namespace objfmt {

void encode_directory_block(uint8_t* dir, uint16_t magic, uint16_t next_block,
                            const std::vector<DirectoryEntry>& entries) {
  std::fill(dir, dir + kDirectoryBlockSize, 0);
  put_word(dir, magic);
  put_word(dir + 2, next_block);
  const size_t n = std::min<size_t>(entries.size(), kDirectoryEntries);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* e = dir + 4 + i * kDirectoryEntrySize;
    std::copy(entries[i].name.begin(), entries[i].name.end(), e);
    put_word(e + 8, entries[i].block);
  }
}

namespace {

// The block must start inside the file, as read_directory checks first; otherwise file_size - at
// would wrap. Bytes past the end of the file read as zero, so an entry lying wholly there ends the
// directory.
DirectoryBlock decode_directory_block(const uint8_t* file, size_t file_size, uint16_t block) {
  uint8_t dir[kDirectoryBlockSize] = {};
  const uint64_t at = uint64_t{block} * kLibraryBlockSize;
  const size_t held = static_cast<size_t>(std::min<uint64_t>(kDirectoryBlockSize, file_size - at));
  std::copy(file + at, file + at + held, dir);
  DirectoryBlock b;
  b.block = block;
  b.magic = directory_magic(dir);
  b.next_block = directory_next_block(dir);
  b.cut_short = held < kDirectoryBlockSize;
  for (int i = 0; i < kDirectoryEntries; ++i) {
    DirectoryEntry e = decode_directory_entry(dir, i);
    if (e.block == 0) {
      b.ends_directory = true;
      break;
    }
    b.entries.push_back(e);
  }
  return b;
}

std::string block_message(const char* fmt, unsigned block) {
  char text[96];
  std::snprintf(text, sizeof text, fmt, block);
  return text;
}

}  // namespace

bool read_directory(const uint8_t* file, size_t file_size, std::vector<DirectoryBlock>& blocks, FormatError& error) {
  blocks.clear();
  std::unordered_set<uint16_t> seen;
  uint16_t block = 0;
  uint64_t from = 0;  // the place that names the block, for messages
  for (;;) {
    const uint64_t at = uint64_t{block} * kLibraryBlockSize;
    if (at >= file_size) {
      error = {from, block_message("directory block %u lies outside the file", block)};
      return false;
    }
    // A block number is accepted once, so a chain that loops ends in an error instead of running
    // forever.
    if (!seen.insert(block).second) {
      error = {from, block_message("directory chain comes back to block %u", block)};
      return false;
    }
    blocks.push_back(decode_directory_block(file, file_size, block));
    const DirectoryBlock& b = blocks.back();
    if (b.ends_directory || b.next_block == 0) return true;
    from = at + 2;
    block = b.next_block;
  }
}

bool read_library_modules(const uint8_t* file, size_t file_size, const std::vector<DirectoryBlock>& blocks,
                          std::vector<ObjectModule>& modules, FormatError& error) {
  std::unordered_set<uint16_t> seen;
  for (const DirectoryBlock& b : blocks) {
    for (size_t i = 0; i < b.entries.size(); ++i) {
      const DirectoryEntry& e = b.entries[i];
      // Several entries may lead to one module, which is read at the first of them.
      if (!seen.insert(e.block).second) continue;
      const uint64_t at = uint64_t{e.block} * kLibraryBlockSize;
      const std::string entry = "entry \"" + printable_name(e.name) + "\"";
      if (at >= file_size) {
        // The offset is that of the entry, not of its target: entry 2 of directory block 8 lies at
        // 8 * 128 + 4 + 2 * 10 = 1048.
        error = {uint64_t{b.block} * kLibraryBlockSize + 4 + i * kDirectoryEntrySize,
                 entry + block_message(" points to block %u, outside the file", e.block)};
        return false;
      }
      ObjectModule m;
      const bool whole = read_module(file, file_size, at, m, error);
      modules.push_back(std::move(m));
      if (!whole) {
        error.message = "module of " + entry + ": " + error.message;
        return false;
      }
    }
  }
  return true;
}

bool write_library(const std::vector<Bytes>& modules, const std::vector<LibraryEntry>& entries, Bytes& out,
                   FormatError& error) {
  const size_t directory_count = std::max<size_t>(1, (entries.size() + kDirectoryEntries - 1) / kDirectoryEntries);
  // 103 entries need 2 directory blocks, so the modules start at block 16. With at least one
  // directory block no module gets number 0, which would end the directory.
  uint64_t block = uint64_t{directory_count} * kBlocksPerDirectory;
  std::vector<uint64_t> module_blocks;
  for (const Bytes& m : modules) {
    module_blocks.push_back(block);
    // An empty module still takes one block, so no two modules share a block number; 129 bytes
    // take two.
    block += std::max<uint64_t>(1, (m.size() + kLibraryBlockSize - 1) / kLibraryBlockSize);
  }
  // Here block is one past the last block, so 65536 blocks still pass. The check keeps the 16-bit
  // casts below from losing bits.
  if (block - 1 > 0xFFFF) {
    error = {0, "library too large: its blocks would need numbers past 65535"};
    return false;
  }
  out.assign(block * kLibraryBlockSize, 0);
  for (size_t d = 0; d < directory_count; ++d) {
    std::vector<DirectoryEntry> dir;
    for (size_t i = d * kDirectoryEntries; i < entries.size() && i < (d + 1) * kDirectoryEntries; ++i)
      dir.push_back(DirectoryEntry{entries[i].name, static_cast<uint16_t>(module_blocks.at(entries[i].module))});
    // A full block of 102 entries ends at 4 + 1020 = 1024 and has no zero entry to stop at, so a
    // next_block of 0 ends the walk.
    const uint16_t next = d + 1 < directory_count ? static_cast<uint16_t>((d + 1) * kBlocksPerDirectory) : 0;
    encode_directory_block(out.data() + d * kDirectoryBlockSize, d == 0 ? kLibraryMagic : 0, next, dir);
  }
  for (size_t i = 0; i < modules.size(); ++i)
    std::copy(modules[i].begin(), modules[i].end(),
              out.begin() + static_cast<std::ptrdiff_t>(module_blocks[i] * kLibraryBlockSize));
  return true;
}

}  // namespace objfmt
