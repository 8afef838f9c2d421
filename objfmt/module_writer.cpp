/*
 * Builds an object module in memory from symbol records, value records and loader items, while
 * following the offset at which the item stream stores. A call that adds an item checks for an
 * earlier error and for room, and moves the position on if the item stores bytes, before it
 * appends anything. The first refusal's message stays in error_ and makes later additions fail.
 * build() closes the stream if end() has not, then hands the parts to lay_out_module().
 */
#include "objfmt/module_writer.h"

#include <algorithm>
#include <utility>

#include "objfmt/module.h"

namespace objfmt {

namespace {

const char* stream_name(Stream s) {
  switch (s) {
    case Stream::kCode: return "the code segment";
    case Stream::kData: return "the data segment";
    case Stream::kAtSymbol: return "the common block";
  }
  return "";
}

const char* segment_name(Segment s) {
  switch (s) {
    case Segment::kCode: return "the code segment";
    case Segment::kData: return "the data segment";
    case Segment::kUdata: return "the uninitialised data";
  }
  return "";
}

std::string past_limit(const char* what) {
  return std::string(what) + " passes 65,535 bytes (0FFFFh), the most a module's 16-bit sizes can hold";
}

std::string index_too_large(const char* what, uint32_t n) {
  return what + std::to_string(n) + " is past the 4,096 (0 to 4095) that a loader item can name";
}

}  // namespace

ModuleWriter::ModuleWriter(std::string_view name) : name_(name_from(name)) {}

bool ModuleWriter::refuse(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

// The header, the records and the items lie in one module whose offsets
// and length are 16-bit fields.
bool ModuleWriter::fits_module(size_t more_item_bytes, size_t more_record_bytes) {
  // A length of exactly 65,535 still fits. With no items or values, 4,679 symbol records make 24 +
  // 4,679 * 14 = 65,530 bytes, and one more is refused.
  const size_t length = kHeaderSize + items_.size() + more_item_bytes + symbols_.size() * kSymbolRecordSize +
                        values_.size() * kValueRecordSize + more_record_bytes;
  if (length <= kMaxFieldValue) return true;
  return refuse("the module passes 65,535 bytes, the most its header's 16-bit offsets and length can hold (" +
                std::to_string(length) + " bytes)");
}

bool ModuleWriter::add_symbol(const SymbolRecord& record) {
  if (failed() || !fits_module(0, kSymbolRecordSize)) return false;
  symbols_.push_back(record);
  return true;
}

bool ModuleWriter::add_value(const ValueRecord& record) {
  if (failed() || !fits_module(0, kValueRecordSize)) return false;
  values_.push_back(record);
  return true;
}

bool ModuleWriter::symbol_operand(uint32_t record, uint16_t addend, Bytes& out) {
  if (failed()) return false;
  // Checked on the 32-bit index, since the cast below would turn 65,541 into record 5.
  if (!fits_index(record)) return refuse(index_too_large("symbol record ", record));
  out = symbol_offset_operand(static_cast<uint16_t>(record), addend);
  return true;
}

bool ModuleWriter::value_operand(uint32_t record, Bytes& out) {
  if (failed()) return false;
  if (!fits_index(record)) return refuse(index_too_large("value record ", record));
  out = objfmt::value_operand(static_cast<uint16_t>(record));
  return true;
}

uint32_t ModuleWriter::position() const { return position_[static_cast<size_t>(stream_)]; }

uint32_t ModuleWriter::size(Segment segment) const {
  const auto s = static_cast<size_t>(segment);
  return is_set_[s] ? set_[s] : reached_[s];
}

// The stream's position moves on by `bytes` in the segment or block it is in.
bool ModuleWriter::move(uint32_t bytes) {
  if (ended_) return true;
  const auto s = static_cast<size_t>(stream_);
  // Added in 64 bits so that a large `bytes` cannot wrap past the limit check: 0xFFFFFFFF from
  // position 1 would give 0 in 32 bits.
  const uint64_t end = uint64_t{position_[s]} + bytes;
  if (end > kMaxFieldValue) return refuse(past_limit(stream_name(stream_)));
  position_[s] = static_cast<uint32_t>(end);
  // Index 2 is the common block in position_ but the uninitialised data in reached_, so block
  // offsets must stay out of it or the header's udata size would grow.
  if (stream_ != Stream::kAtSymbol) reached_[s] = std::max(reached_[s], position_[s]);
  return true;
}

// Room is checked before move(), so an item that does not fit leaves the position where it was.
bool ModuleWriter::stores(uint32_t bytes, size_t item_bytes) {
  return !failed() && fits_module(item_bytes, 0) && move(bytes);
}

// The code position is kept while the stream is elsewhere, so storing goes on at the offset where
// code was left.
bool ModuleWriter::to_code() {
  if (failed() || !fits_module(1, 0)) return false;
  put_code(items_, code::kToCode);
  if (!ended_) stream_ = Stream::kCode;
  return true;
}

bool ModuleWriter::to_data() {
  if (failed() || !fits_module(1, 0)) return false;
  put_code(items_, code::kToData);
  if (!ended_) stream_ = Stream::kData;
  return true;
}

bool ModuleWriter::data_at(uint32_t symbol_record) {
  if (failed()) return false;
  if (!fits_index(symbol_record)) return refuse(index_too_large("symbol record ", symbol_record));
  if (!fits_module(2, 0)) return false;
  put_data_at(items_, static_cast<uint16_t>(symbol_record));
  if (!ended_) {
    stream_ = Stream::kAtSymbol;
    position_[static_cast<size_t>(Stream::kAtSymbol)] = 0;
  }
  return true;
}

bool ModuleWriter::gap(uint32_t count) {
  // Two bytes per item, each skipping at most kIndexLimit bytes: a count of kIndexLimit + 1 takes
  // two items, 4 bytes, and a count of 0 takes none.
  const size_t item_bytes = 2 * ((count + kIndexLimit - 1) / kIndexLimit);
  if (!stores(count, item_bytes)) return false;
  put_gap(items_, count);
  return true;
}

bool ModuleWriter::literal(const uint8_t* bytes, size_t n) {
  if (n > kMaxFieldValue) return refuse(past_limit(stream_name(stream_)));
  // Each run of up to 16 bytes costs one extra item byte: 17 bytes need 17 + 2 = 19.
  if (!stores(static_cast<uint32_t>(n), n + (n + 15) / 16)) return false;
  put_literal(items_, bytes, n);
  return true;
}

bool ModuleWriter::word(const Bytes& operand) {
  // Built apart because its length is known only once encoded, and the room check must come before
  // items_ grows.
  Bytes item;
  put_word_item(item, operand);
  if (!stores(2, item.size())) return false;
  items_.insert(items_.end(), item.begin(), item.end());
  return true;
}

// `stored` counts the bytes filled in the segment, not the item's length in the stream; an entry
// passes 0.
bool ModuleWriter::operand_item(uint8_t item_code, const Bytes& operand, uint32_t stored) {
  if (!stores(stored, 1 + operand.size())) return false;
  put_operand_item(items_, item_code, operand);
  return true;
}

bool ModuleWriter::byte(const Bytes& operand) { return operand_item(code::kByte, operand, 1); }
bool ModuleWriter::branch(const Bytes& operand) { return operand_item(code::kBranch, operand, 1); }
bool ModuleWriter::relative_word(const Bytes& operand) { return operand_item(code::kRelativeWord, operand, 2); }
bool ModuleWriter::entry(const Bytes& operand) { return operand_item(code::kEntry, operand, 0); }

bool ModuleWriter::call() {
  if (!stores(1, 1)) return false;
  put_code(items_, code::kCall);
  return true;
}

bool ModuleWriter::filler() {
  if (!stores(0, 1)) return false;
  put_code(items_, code::kFiller);
  return true;
}

bool ModuleWriter::end(uint8_t item) {
  if (failed()) return false;
  if (item > 0x0F) return refuse("an end item is 00h to 0Fh");
  if (!fits_module(1, 0)) return false;
  put_code(items_, item);
  ended_ = true;
  return true;
}

bool ModuleWriter::reach(Segment segment, uint32_t end) {
  if (failed()) return false;
  if (end > kMaxFieldValue) return refuse(past_limit(segment_name(segment)));
  const auto s = static_cast<size_t>(segment);
  // Only raises the mark: with data at position 0x180, a reach to 0x200 leaves the next data item
  // storing at 0x180.
  reached_[s] = std::max(reached_[s], end);
  return true;
}

// Checks the limit and records nothing, as the header has no field for a common block's size.
bool ModuleWriter::reach_block(uint32_t end) {
  if (failed()) return false;
  if (end > kMaxFieldValue) return refuse(past_limit(stream_name(Stream::kAtSymbol)));
  return true;
}

bool ModuleWriter::set_size(Segment segment, uint32_t size) {
  if (failed()) return false;
  if (size > kMaxFieldValue) return refuse(past_limit(segment_name(segment)));
  const auto s = static_cast<size_t>(segment);
  set_[s] = size;
  // A separate flag lets a size of 0 be set and still replace the reached one.
  is_set_[s] = true;
  return true;
}

ModuleHeader ModuleWriter::header_fields() const {
  ModuleHeader h;
  h.magic = kObjectMagic;
  h.name = name_;
  h.code_bytes = static_cast<uint16_t>(size(Segment::kCode));
  h.data_bytes = static_cast<uint16_t>(size(Segment::kData));
  h.udata_bytes = static_cast<uint16_t>(size(Segment::kUdata));
  return h;
}

Bytes ModuleWriter::build() {
  if (!ended_) end();
  // Tested after end(), which itself fails when there is no room for its one byte.
  if (failed()) return {};
  return lay_out_module(header_fields(), symbols_, values_, items_, false);
}

}  // namespace objfmt
