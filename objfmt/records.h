// The fixed parts of an object module: the 24-byte header, the 14-byte symbol
// records and the 6-byte value records, with the names of the symbol types
// and flags. Every multi-byte field is stored little-endian, the byte order
// of the target.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace objfmt {

using Bytes = std::vector<uint8_t>;
using Name8 = std::array<uint8_t, 8>;  // NUL-padded, no terminator at 8 characters

constexpr uint16_t kObjectMagic = 0x1A04;
constexpr uint16_t kRootMagic = 0xF0FE;
constexpr uint16_t kLibraryMagic = 0xF3F0;

constexpr size_t kHeaderSize = 24;
constexpr size_t kSymbolRecordSize = 14;
constexpr size_t kValueRecordSize = 6;

// Symbol types.
enum SymbolType : uint8_t {
  kAbsolute = 1,
  kCode = 2,
  kData = 3,
  kCommon = 4,
  kRelative = 5,
  kRoot = 6,
  kExternal = 7,
  kWeak = 8,
  kUdata = 9,
};

// Symbol flags.
constexpr uint8_t kGlobalFlag = 0x08;
constexpr uint8_t kRootFlag = 0x20;

struct ModuleHeader {
  uint16_t magic = 0;
  Name8 name{};
  uint16_t code_bytes = 0;
  uint16_t data_bytes = 0;
  uint16_t udata_bytes = 0;
  uint16_t value_offset = 0;
  uint16_t symbol_offset = 0;
  uint16_t value_end = 0;
  uint16_t module_length = 0;

  // The counts derived from the offsets; a remainder is ignored.
  uint16_t symbol_count() const { return static_cast<uint16_t>((value_offset - symbol_offset) / kSymbolRecordSize); }
  uint16_t value_count() const { return static_cast<uint16_t>((value_end - value_offset) / kValueRecordSize); }
  // The offsets must run forwards: symbol records, then value records.
  bool offsets_consistent() const { return value_offset >= symbol_offset && value_end >= value_offset; }
  // With symbol_offset 24 the records follow the header and the loader items
  // follow the records; otherwise the items follow the header.
  bool records_first() const { return symbol_offset == kHeaderSize; }
  // Where the loader-item stream begins, from the module's first byte: with
  // the records first, right behind the last whole value record, since the
  // records are read as whole counts and the value records right behind the
  // symbol records (a remainder of the offsets is not skipped).
  uint32_t items_offset() const {
    return records_first() ? static_cast<uint32_t>(kHeaderSize + symbol_count() * kSymbolRecordSize +
                                                   value_count() * kValueRecordSize)
                           : static_cast<uint32_t>(kHeaderSize);
  }
};

struct SymbolRecord {
  uint8_t type = 0;
  uint8_t flags = 0;
  uint16_t value = 0;
  uint16_t base = 0;
  Name8 name{};

  bool is_global() const { return (flags & kGlobalFlag) != 0; }
  // A global record marked as a root symbol reads as type 6 whatever its type byte says.
  uint8_t effective_type() const { return (flags & kRootFlag) ? static_cast<uint8_t>(kRoot) : type; }
  // Whether a library search can take the module for this name: a global
  // definition, not a reference (external, or common block of unknown size).
  bool defines_name() const { return is_global() && type != kExternal && !(type == kCommon && value == 0); }
  // Whether the module waits for another to define this name.
  bool wants_name() const { return is_global() && (type == kExternal || (type == kCommon && value == 0)); }
};

struct ValueRecord {
  uint8_t type = 0;
  uint8_t flags = 0;
  uint16_t value = 0;
  uint16_t base = 0;
};

inline uint16_t get_word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void put_word(uint8_t* p, uint16_t w) {
  p[0] = static_cast<uint8_t>(w & 0xFF);
  p[1] = static_cast<uint8_t>(w >> 8);
}

// 24 bytes; inline, as a link reads the header of every module twice.
inline ModuleHeader decode_header(const uint8_t* b) {
  ModuleHeader h;
  h.magic = get_word(b + 0);
  std::copy(b + 2, b + 10, h.name.begin());
  h.code_bytes = get_word(b + 10);
  h.data_bytes = get_word(b + 12);
  h.udata_bytes = get_word(b + 14);
  h.value_offset = get_word(b + 16);
  h.symbol_offset = get_word(b + 18);
  h.value_end = get_word(b + 20);
  h.module_length = get_word(b + 22);
  return h;
}
void encode_header(const ModuleHeader& h, uint8_t* out);  // 24 bytes
// 14 bytes; inline, as a link decodes every record of every module twice.
inline SymbolRecord decode_symbol(const uint8_t* b) {
  SymbolRecord r;
  r.type = b[0];
  r.flags = b[1];
  r.value = get_word(b + 2);
  r.base = get_word(b + 4);
  std::copy(b + 6, b + 14, r.name.begin());
  return r;
}
void encode_symbol(const SymbolRecord& r, uint8_t* out);  // 14 bytes
ValueRecord decode_value(const uint8_t* bytes);           // 6 bytes
void encode_value(const ValueRecord& r, uint8_t* out);    // 6 bytes

// A name as it is stored and compared: at most 8 characters, up to the first NUL.
Name8 name_from(std::string_view text);
// The characters of a name up to its first NUL, at most 8.
std::string_view name_text(const Name8& name);
// The name for a reader: its characters, with any byte outside printable
// ASCII shown as \xNN.
std::string printable_name(const Name8& name);

// "abs", "code", "data", "common", "rel", "root", "extern", "weak", "udata";
// "type?" for a type byte outside 1 to 9.
const char* symbol_type_name(uint8_t type);
// The flags as words: "global", "root", and the other bits in hex, joined by
// "+"; "local" when none is set.
std::string flag_names(uint8_t flags);

}  // namespace objfmt
