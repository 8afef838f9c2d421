// Builder for object modules, object files and libraries.
//
// Tests, examples and benchmarks describe their fixtures with this builder so
// that a fixture reads as what it means ("a module defining `start` in code,
// calling external `putc`") rather than as a hex dump. The builder lays the
// bytes out exactly as the linker reads them: 24-byte module header, 14-byte
// symbol records, 6-byte value records, the loader-item stream, and libraries
// of 128-byte blocks behind chained 1024-byte directory blocks. The bytes
// themselves are written by the object-format library (objfmt/); the builder
// adds the bookkeeping a fixture needs and the means to damage a file.
//
// The module itself is written by the format library's module writer
// (objfmt/module_writer.h), which checks every field against the format.
// Misuse that cannot be expressed in the format at all (an index of 4096 or
// more in a 12-bit form, an operator number out of range, a segment or a
// module past 65,535 bytes) aborts with a message on stderr: it is a mistake
// in the fixture, not a case to handle. Anything that is merely unusual or
// damaged can be built: see raw(), the header overrides and the library's
// directory controls, which are the builder's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "objfmt/items.h"
#include "objfmt/library.h"
#include "objfmt/module_writer.h"
#include "objfmt/records.h"

namespace objbuild {

using Bytes = objfmt::Bytes;

// The format's names, as the builder's users spell them.
enum SymType : uint8_t {
  ABS = objfmt::kAbsolute,
  CODE = objfmt::kCode,
  DATA = objfmt::kData,
  COMMON = objfmt::kCommon,
  REL = objfmt::kRelative,
  ROOT = objfmt::kRoot,
  EXTERN = objfmt::kExternal,
  WEAK = objfmt::kWeak,
  UDATA = objfmt::kUdata
};
constexpr uint8_t GLOBAL = objfmt::kGlobalFlag, ROOTSYM = objfmt::kRootFlag;

constexpr uint16_t OBJECT_MAGIC = objfmt::kObjectMagic;
constexpr uint16_t ROOT_MAGIC = objfmt::kRootMagic;
constexpr uint16_t LIBRARY_MAGIC = objfmt::kLibraryMagic;
constexpr size_t HEADER_SIZE = objfmt::kHeaderSize, SYMBOL_RECORD_SIZE = objfmt::kSymbolRecordSize,
                 VALUE_RECORD_SIZE = objfmt::kValueRecordSize;
constexpr size_t LIB_BLOCK = objfmt::kLibraryBlockSize, DIR_BLOCK_SIZE = objfmt::kDirectoryBlockSize,
                 DIR_ENTRIES = objfmt::kDirectoryEntries, DIR_ENTRY_SIZE = objfmt::kDirectoryEntrySize;

// An 8-byte name field: the characters, NUL-padded; a name of 8 characters
// has no NUL, a longer one is cut to 8.
Bytes name8(const std::string& name);

// Appends a little-endian word.
void put_word(Bytes& out, uint16_t w);

// Operands: self-delimiting byte sequences with a 16-bit value. Each can be
// used wherever an item takes an operand (byte, branch, relword, entry, expr)
// or, through Module::word, as an item that stores its value as a word.
namespace op {
Bytes constant(uint16_t v);  // shortest: 0x30+v (0..15), 0x40+(-v-1) (-1..-16), 0x5n b (-2048..2047), else 0xF3 w
Bytes word(uint16_t v);      // always 0xF3 w
Bytes zero();                // 0xF0
Bytes value(uint16_t n);     // 0x6n b: value slot n (n < 4096)
Bytes symbol(uint16_t n);    // 0x7n b: symbol slot n (n < 4096)
Bytes symbol_plus(uint16_t n, uint16_t w);               // 0xDn b w: symbol slot n + w (valid only inside another item)
Bytes code(uint16_t off);                                // 0xAn b when off < 4096, else 0xF7 w
Bytes data(uint16_t off);                                // 0xBn b / 0xF8 w
Bytes udata(uint16_t off);                               // 0xCn b / 0xFB w
Bytes expr(uint8_t op, const Bytes& a, const Bytes& b);  // 0x20+op, op 0..10 (two operands)
Bytes expr1(uint8_t op, const Bytes& a);                 // 0x20+op, op 11..15 (one operand)
enum Op : uint8_t {
  ADD = objfmt::kAdd,
  SUB = objfmt::kSub,
  MUL = objfmt::kMul,
  DIV = objfmt::kDiv,
  MOD = objfmt::kMod,
  AND = objfmt::kAnd,
  OR = objfmt::kOr,
  XOR = objfmt::kXor,
  SHR = objfmt::kShr,
  SHL = objfmt::kShl,
  NOT = objfmt::kNot,
  NEG = objfmt::kNeg,
  HIGH = objfmt::kHigh,
  LOW = objfmt::kLow
};
}  // namespace op

class Module {
 public:
  explicit Module(std::string name);

  // Symbol records, in order; each returns its index (record number from 0).
  uint16_t global(const std::string& name, uint8_t type, uint16_t value, uint16_t base = 0);  // flags 0x08
  uint16_t local(const std::string& name, uint8_t type, uint16_t value, uint16_t base = 0);   // flags 0
  uint16_t external(const std::string& name, uint16_t size = 0);                              // type 7, flags 0x08
  // A record with any type and flags; name8 is used as given, cut or
  // NUL-padded to 8 bytes.
  uint16_t symbol_record(uint8_t type, uint8_t flags, uint16_t value, uint16_t base, const Bytes& name8);
  // Value records, in order; returns the index among the value records.
  uint16_t value_record(uint8_t type, uint16_t value, uint16_t base = 0, uint8_t flags = 0);

  // Loader items, appended to the stream in order. The builder follows the
  // running position in code and data (switches, gaps, data at a symbol) to
  // compute the default header sizes. Items after the end item are written
  // but not followed (the linker never reads them).
  Module& bytes(const Bytes& b);  // literal items 0x10..0x1F, in chunks of at most 16
  // Operand item: stores the operand's value as a word. A 0xDn operand
  // (symbol_plus) is not allowed as an item by itself, so it is written as
  // the expression (add operand 0), which stores the same value.
  Module& word(const Bytes& operand);
  Module& byte(const Bytes& operand);      // 0xF1
  Module& branch(const Bytes& operand);    // 0xF2
  Module& relword(const Bytes& operand);   // 0xFA
  Module& entry(const Bytes& operand);     // 0xF6
  Module& call();                          // 0xF9
  Module& gap(uint16_t count);             // 0x8n b, 1..4096 bytes each; larger counts take several items, 0 none
  Module& data_at(uint16_t symbol_index);  // 0x9n b
  Module& to_code();                       // 0xF4
  Module& to_data();                       // 0xF5
  Module& filler();                        // 0xFF
  Module& raw(const Bytes& b);             // bytes into the stream as they are; not followed
  Module& end(uint8_t item = 0x00);        // end item; build() adds 0x00 itself if end() was never called

  // Header. Sizes default to the highest position the items reach in the
  // module's own code and data (data placed at a symbol does not count);
  // udata defaults to 0.
  Module& code_size(uint16_t n);
  Module& data_size(uint16_t n);
  Module& udata_size(uint16_t n);
  // symbol_offset 24: records right behind the header, items behind
  // value_end. Off (the default): items at 24, records behind the end item.
  Module& symbols_first(bool on = true);
  Module& magic(uint16_t m);  // default 0x1A04
  // Only the header field; the bytes of the module are not changed by it.
  Module& module_length(uint16_t len);  // default: the module's length after pad_to
  Module& pad_to(uint16_t multiple);    // zero bytes up to a multiple of this (0 or 1: none)
  // Raw header fields for damaged-input tests, applied after the layout.
  Module& override_symbol_offset(uint16_t v);
  Module& override_value_offset(uint16_t v);
  Module& override_value_end(uint16_t v);

  Bytes build() const;

  // Inspection.
  const std::string& name() const { return name_; }
  uint16_t symbol_count() const { return static_cast<uint16_t>(writer_.symbol_count()); }
  uint16_t value_count() const { return static_cast<uint16_t>(writer_.value_count()); }
  uint16_t tracked_code_size() const;  // the default code_bytes
  uint16_t tracked_data_size() const;  // the default data_bytes
  // Names of the global records the module defines: every record with flag
  // 0x08 except externals (type 7) and common blocks of unknown size (type 4,
  // value 0). These are a library's default directory entries for it.
  std::vector<std::string> defined_names() const;

 private:
  void check(bool written) const;

  std::string name_;
  objfmt::ModuleWriter writer_;
  // Raw bytes and where they go in the writer's items.
  std::vector<std::pair<size_t, Bytes>> raw_;
  std::optional<uint16_t> code_size_, data_size_, udata_size_;
  bool symbols_first_ = false;
  uint16_t magic_ = OBJECT_MAGIC;
  std::optional<uint16_t> module_length_;
  uint16_t pad_to_ = 0;
  std::optional<uint16_t> symbol_offset_, value_offset_, value_end_;
};

// An object file: the modules back to back, then the trailing bytes.
Bytes object_file(const std::vector<Module>& modules, const Bytes& trailing = {});

// A library: chained 1024-byte directory blocks of 102 ten-byte entries
// (name, block), then the modules, each on a 128-byte block boundary. The
// file is padded with zeros to a whole block.
//
// Entries are written in the order they were added. Modules are placed in
// the order they were added, independently of the entry order, so a test
// can list B's entry before A's while A lies first in the file.
class Library {
 public:
  // Adds a module with entries for the given names, or for all of its
  // defined_names() when none are given.
  Library& add(const Module& m, std::vector<std::string> names = {});
  // Adds a module without entries; returns its index for entry_for().
  size_t add_module(const Module& m);
  // Adds raw bytes as a module (a damaged one, say), without entries.
  size_t add_bytes(const Bytes& module_bytes);
  // An entry naming the module with the given index.
  Library& entry_for(size_t module_index, const std::string& name);
  // A raw directory entry with any block number (0 ends the directory).
  Library& entry(const std::string& name, uint16_t block);
  // Ends the current directory block here: later entries go to a new block
  // that the current one chains to. The rest of the current block is zero,
  // so the directory ends at this point for a reader that honours block 0.
  Library& break_directory();
  // Directory blocks after the first are placed behind the modules rather
  // than right behind the first block.
  Library& directories_after_modules(bool on = true);
  // Sets next_block of directory block dir_index (0 is the one at block 0)
  // to any value, to build loops or dangling chains.
  Library& next_block_override(size_t dir_index, uint16_t block);

  // Layout, as build() makes it.
  size_t directory_count() const;
  uint16_t directory_block(size_t dir_index) const;  // block number of a directory block
  uint16_t module_block(size_t module_index) const;  // block number of a module

  Bytes build() const;

 private:
  struct Entry {
    enum Kind : uint8_t { MODULE, RAW, BREAK } kind;
    Bytes name;
    size_t module = 0;
    uint16_t block = 0;
  };
  struct Layout {
    std::vector<std::vector<const Entry*>> dirs;
    std::vector<uint16_t> dir_blocks;
    std::vector<uint16_t> module_blocks;
    size_t total_blocks = 0;
  };
  Layout layout() const;

  std::vector<Bytes> modules_;
  std::vector<Entry> entries_;
  bool dirs_after_modules_ = false;
  std::vector<std::pair<size_t, uint16_t>> next_overrides_;
};

}  // namespace objbuild
