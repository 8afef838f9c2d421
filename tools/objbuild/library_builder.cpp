// Libraries: chained directory blocks followed by block-aligned modules; the
// blocks are written by the object-format library, the builder chooses where
// they go.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/objbuild/object_builder.h"

namespace objbuild {

namespace {

[[noreturn]] void misuse(const char* what, size_t n) {
  std::fprintf(stderr, "objbuild: %s (%zu)\n", what, n);
  std::abort();
}

// 1024 / 128 = 8 blocks for each directory block.
constexpr size_t BLOCKS_PER_DIR = DIR_BLOCK_SIZE / LIB_BLOCK;

// Checks before narrowing: block 65536 would otherwise wrap to 0, the number of the first
// directory block.
uint16_t block_number(size_t block) {
  if (block > 0xFFFF) misuse("library too large for 16-bit block numbers", block);
  return static_cast<uint16_t>(block);
}

}  // namespace

// A module that defines no names and is given none is still stored, but gets no entry.
Library& Library::add(const Module& m, std::vector<std::string> names) {
  const size_t index = add_module(m);
  if (names.empty()) names = m.defined_names();
  for (const std::string& n : names) entry_for(index, n);
  return *this;
}

size_t Library::add_module(const Module& m) { return add_bytes(m.build()); }

size_t Library::add_bytes(const Bytes& module_bytes) {
  modules_.push_back(module_bytes);
  return modules_.size() - 1;
}

// Keeps the module's index rather than its block number, which is not settled until layout() has
// seen all modules and directory blocks.
Library& Library::entry_for(size_t module_index, const std::string& name) {
  if (module_index >= modules_.size()) misuse("entry for a module not added", module_index);
  entries_.push_back(Entry{Entry::MODULE, name8(name), module_index, 0});
  return *this;
}

Library& Library::entry(const std::string& name, uint16_t block) {
  entries_.push_back(Entry{Entry::RAW, name8(name), 0, block});
  return *this;
}

// The marker sits among the entries and is consumed by layout(); it is not written itself. Two in
// a row leave an empty directory block between them.
Library& Library::break_directory() {
  entries_.push_back(Entry{Entry::BREAK, {}, 0, 0});
  return *this;
}

Library& Library::directories_after_modules(bool on) {
  dirs_after_modules_ = on;
  return *this;
}

// The index is not checked here, because entries added later can still create that directory
// block; build() checks it.
Library& Library::next_block_override(size_t dir_index, uint16_t block) {
  next_overrides_.emplace_back(dir_index, block);
  return *this;
}

// Worked out afresh on each call, so block numbers asked for before the last addition may differ
// from those build() uses. The entry pointers refer into entries_ and hold while it is unchanged.
Library::Layout Library::layout() const {
  Layout l;
  l.dirs.emplace_back();
  for (const Entry& e : entries_) {
    if (e.kind == Entry::BREAK) {
      l.dirs.emplace_back();
      continue;
    }
    // A full block is followed by a new one when the next entry arrives, not before: 102 entries
    // and then a break open one new block, not two.
    if (l.dirs.back().size() == DIR_ENTRIES) l.dirs.emplace_back();
    l.dirs.back().push_back(&e);
  }

  l.dir_blocks.assign(l.dirs.size(), 0);
  // The first directory block takes blocks 0 to 7, so whatever comes next starts at block 8.
  size_t block = BLOCKS_PER_DIR;
  // Advances the same counter as the module loop, so calling it before or after that loop is all
  // that decides the order in the file.
  const auto place_later_dirs = [&] {
    for (size_t i = 1; i < l.dirs.size(); ++i) {
      l.dir_blocks[i] = block_number(block);
      block += BLOCKS_PER_DIR;
    }
  };
  if (!dirs_after_modules_) place_later_dirs();
  for (const Bytes& m : modules_) {
    l.module_blocks.push_back(block_number(block));
    // Rounds up to whole blocks: 128 bytes take (128 + 127) / 128 = 1, 129 bytes take 2. An empty
    // module still takes one, so that the next module gets a different number.
    const size_t blocks = (m.size() + LIB_BLOCK - 1) / LIB_BLOCK;
    block += blocks == 0 ? 1 : blocks;
  }
  if (dirs_after_modules_) place_later_dirs();
  l.total_blocks = block;
  return l;
}

size_t Library::directory_count() const { return layout().dirs.size(); }

uint16_t Library::directory_block(size_t dir_index) const {
  const Layout l = layout();
  if (dir_index >= l.dir_blocks.size()) misuse("no such directory block", dir_index);
  return l.dir_blocks[dir_index];
}

uint16_t Library::module_block(size_t module_index) const {
  const Layout l = layout();
  if (module_index >= l.module_blocks.size()) misuse("no such module", module_index);
  return l.module_blocks[module_index];
}

Bytes Library::build() const {
  const Layout l = layout();
  // Zero-filled up front, which supplies the padding behind each module.
  Bytes out(l.total_blocks * LIB_BLOCK, 0);

  for (size_t i = 0; i < l.dirs.size(); ++i) {
    // The last directory block gets 0, which ends the chain.
    uint16_t next = i + 1 < l.dirs.size() ? l.dir_blocks[i + 1] : 0;
    for (const auto& [dir, block] : next_overrides_) {
      if (dir >= l.dirs.size()) misuse("next_block override for a missing directory block", dir);
      // The loop goes on after a match, so the latest of several overrides for one directory block
      // wins.
      if (dir == i) next = block;
    }
    std::vector<objfmt::DirectoryEntry> entries;
    for (const Entry* e : l.dirs[i]) {
      objfmt::DirectoryEntry d;
      std::copy_n(e->name.begin(), 8, d.name.begin());
      d.block = e->kind == Entry::MODULE ? l.module_blocks[e->module] : e->block;
      entries.push_back(d);
    }
    // The magic goes into the first directory block; later ones carry 0 in its place.
    objfmt::encode_directory_block(out.data() + size_t{l.dir_blocks[i]} * LIB_BLOCK, i == 0 ? LIBRARY_MAGIC : 0, next,
                                   entries);
  }

  for (size_t m = 0; m < modules_.size(); ++m) {
    const size_t at = size_t{l.module_blocks[m]} * LIB_BLOCK;
    std::copy(modules_[m].begin(), modules_[m].end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return out;
}

}  // namespace objbuild
