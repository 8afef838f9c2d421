#include "linker/pass1/library_search.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "linker/diagnostics.h"
#include "linker/link_context.h"
#include "linker/pass1/pass1_reader.h"

namespace linker {

namespace {

// A directory block is read whole; bytes the file does not hold read as zero,
// so a directory cut off by the end of the file ends there.
void read_directory_block(LinkContext& ctx, uint16_t block, uint8_t (&dir)[kDirectoryBlockSize]) {
  std::fill(std::begin(dir), std::end(dir), 0);
  ctx.input_stream->seek(static_cast<uint64_t>(block) * kLibraryBlockSize);
  ctx.input_stream->read(dir, sizeof dir);
}

// Whether the name is one the link still waits for: an external reference,
// or a common block whose size nobody has given.
bool wanted(const LinkContext& ctx, const Name8& name) {
  const SymbolEntry* e = ctx.symbols.lookup_symbol(name);
  return e && (e->type == kExternal || (e->type == kCommon && e->value == 0));
}

void load_library_module(LinkContext& ctx, uint16_t block) {
  uint32_t offset = static_cast<uint32_t>(block) * kLibraryBlockSize;
  ctx.input_stream->seek(offset);
  if (!read_header(ctx)) fatal(ctx, "library format is invalid!");
  uint16_t magic = ctx.module_header.magic;
  if (magic != kObjectMagic && magic != kRootMagic) fatal(ctx, "library format is invalid!");
  read_module(ctx, offset);
}

// How many names the directory lists, counted in the directory blocks the
// stream already holds (for any library of a reasonable size, all of them:
// the first read takes 64 KB). It reads nothing and reports nothing: the
// walk itself finds what is wrong with the directory.
size_t held_directory_entries(const InputStream& in) {
  const uint8_t* bytes = in.held_bytes();
  const size_t held = in.held_size();
  size_t entries = 0;
  uint16_t block = 0;
  // A chain that loops is cut off by the number of blocks there can be.
  for (size_t steps = 0; steps <= held / kDirectoryBlockSize; ++steps) {
    const uint64_t at = static_cast<uint64_t>(block) * kLibraryBlockSize;
    if (at + kDirectoryBlockSize > held) break;
    const uint8_t* dir = bytes + at;
    for (int i = 0; i < kDirectoryEntries; ++i) {
      if (objfmt::decode_directory_entry(dir, i).block == 0) return entries;
      ++entries;
    }
    block = objfmt::directory_next_block(dir);
    if (block == 0) break;
  }
  return entries;
}

}  // namespace

void search_library(LinkContext& ctx) {
  // Every name of the directory may come to be entered: the symbol index is
  // made ready for them all before the walk, instead of growing as it goes.
  // The input list, likewise, gets room for a module per name.
  const size_t entries = held_directory_entries(*ctx.input_stream);
  ctx.symbols.reserve(ctx.symbols.size() + entries);
  try {
    ctx.input_list.reserve(ctx.input_list.size() + entries);
  } catch (const std::bad_alloc&) {
  }
  uint16_t last_loaded = 0;
  uint16_t block = 0;
  std::unordered_set<uint16_t> directory_blocks_read;
  uint8_t dir[kDirectoryBlockSize];
  // The header read when the file was opened is the start of the directory,
  // not a module's: until a module is loaded, diagnostics name the library
  // alone.
  ctx.module_header.name[0] = 0;
  for (;;) {
    // A chain of directory blocks that comes back to one already read would
    // never end.
    if (!directory_blocks_read.insert(block).second) fatal(ctx, "library format is invalid!");
    read_directory_block(ctx, block, dir);
    for (int i = 0; i < kDirectoryEntries; ++i) {
      const objfmt::DirectoryEntry entry = objfmt::decode_directory_entry(dir, i);
      if (entry.block == 0) return;
      if (entry.block == last_loaded) continue;
      if (!wanted(ctx, entry.name)) continue;
      last_loaded = entry.block;
      if (ctx.search_observer) ctx.search_observer->module_taken(ctx, entry.name, entry.block);
      load_library_module(ctx, entry.block);
    }
    block = objfmt::directory_next_block(dir);
    if (block == 0) return;
  }
}

}  // namespace linker
