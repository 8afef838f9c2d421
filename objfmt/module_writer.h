// An object module written front to back, every field checked against the
// format.
//
// The writer appends loader items and follows where they store: the module's
// code, its data, or the data of a common block (data at a symbol record),
// each at an offset. It keeps the symbol and value records and the header's
// sizes, and lays the module out when it is complete. Whatever the format
// cannot hold is an error the caller gets back: a segment, a common block or
// the uninitialised data past 65,535 bytes, a record index past the 4,096 a
// loader item can name, a module longer than its header's 16-bit lengths can
// say. The first error is kept; from then on every call refuses and changes
// nothing, so a caller may report it where it likes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "objfmt/items.h"
#include "objfmt/records.h"

namespace objfmt {

// The largest size a segment, a common block or a module can have: sizes,
// offsets and lengths are 16-bit fields.
constexpr uint32_t kMaxFieldValue = 0xFFFF;

// Where the item stream stores.
enum class Stream : uint8_t { kCode, kData, kAtSymbol };

class ModuleWriter {
 public:
  explicit ModuleWriter(std::string_view name);

  // Symbol and value records, in order: the n-th added is record n.
  bool add_symbol(const SymbolRecord& record);
  bool add_value(const ValueRecord& record);
  size_t symbol_count() const { return symbols_.size(); }
  size_t value_count() const { return values_.size(); }

  // Operands that name a record: false when the index needs more than the
  // 12 bits of the format's slot forms.
  bool symbol_operand(uint32_t record, uint16_t addend, Bytes& out);  // 0x7n b, or 0xDn b w with an addend
  bool value_operand(uint32_t record, Bytes& out);                    // 0x6n b

  // Where the stream stores next.
  bool to_code();
  bool to_data();
  bool data_at(uint32_t symbol_record);  // a common block: its offset starts at 0
  bool gap(uint32_t count);              // skips bytes where the stream stores

  // Items that store.
  bool literal(const uint8_t* bytes, size_t n);
  bool word(const Bytes& operand);  // the operand's value as a word
  bool byte(const Bytes& operand);
  bool branch(const Bytes& operand);
  bool relative_word(const Bytes& operand);
  bool call();
  // Items that do not.
  bool entry(const Bytes& operand);
  bool filler();
  // The end item (0x00 to 0x0F). Items after it are written but not
  // followed: no reader looks at them.
  bool end(uint8_t item = code::kEnd);
  bool ended() const { return ended_; }

  // Space a segment or the current common block holds beyond the bytes the
  // stream stores (reserved space at its end): `end` is the offset it
  // reaches. The sizes in the header grow to it.
  bool reach(Segment segment, uint32_t end);
  bool reach_block(uint32_t end);

  // Whether the module can take `item_bytes` more of items (false, with the
  // error, when its length would pass 65,535 bytes).
  bool has_room(size_t item_bytes) { return !failed() && fits_module(item_bytes, 0); }

  // The sizes in the header, when they are other than the highest offset the
  // stream and reach() give in code and data (udata: 0).
  bool set_size(Segment segment, uint32_t size);

  // Where the stream stands.
  Stream stream() const { return stream_; }
  uint32_t position() const;             // in the current segment or common block
  uint32_t size(Segment segment) const;  // as the header will give it

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // The parts as they stand (the end item is not added).
  const Name8& name() const { return name_; }
  const std::vector<SymbolRecord>& symbols() const { return symbols_; }
  const std::vector<ValueRecord>& values() const { return values_; }
  const Bytes& items() const { return items_; }
  // The module's header fields but its offsets and length: magic, name, sizes.
  ModuleHeader header_fields() const;

  // The module laid out, items first, then the records; the end item is
  // added when end() was not called. Empty after an error.
  Bytes build();

 private:
  bool refuse(std::string message);
  bool fits_module(size_t more_item_bytes, size_t more_record_bytes);
  bool move(uint32_t bytes);
  bool stores(uint32_t bytes, size_t item_bytes);
  bool operand_item(uint8_t item_code, const Bytes& operand, uint32_t stored);

  Name8 name_{};
  std::vector<SymbolRecord> symbols_;
  std::vector<ValueRecord> values_;
  Bytes items_;
  bool ended_ = false;
  Stream stream_ = Stream::kCode;
  uint32_t position_[3] = {0, 0, 0};  // code, data, the current common block
  uint32_t reached_[3] = {0, 0, 0};   // code, data, udata: the highest offset stored or reached
  uint32_t set_[3] = {0, 0, 0};       // sizes given by set_size
  bool is_set_[3] = {false, false, false};
  std::string error_;
};

}  // namespace objfmt
