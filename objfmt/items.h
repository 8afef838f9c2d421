// Loader items: the byte stream that carries a module's code and data and
// their relocation. The encoder picks the shortest form that fits; the
// decoder turns a stream back into items with their operands, one at a time,
// without recursion, so that no nesting of expressions can exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "objfmt/format_error.h"
#include "objfmt/records.h"

namespace objfmt {

// First bytes of items and operands. A form with "12-bit" carries a number n
// as the low 4 bits of its first byte and the next byte b: n = b * 16 + lo.
namespace code {
constexpr uint8_t kEnd = 0x00;               // 0x00..0x0F
constexpr uint8_t kLiteral = 0x10;           // 0x10..0x1F: lo + 1 bytes follow
constexpr uint8_t kExpression = 0x20;        // 0x20..0x2F: operator lo, then its operands
constexpr uint8_t kSmallConstant = 0x30;     // 0x30..0x3F: lo
constexpr uint8_t kNegativeConstant = 0x40;  // 0x40..0x4F: -(lo + 1)
constexpr uint8_t kConstant12 = 0x50;        // 12-bit: n - 2048
constexpr uint8_t kValueSlot = 0x60;         // 12-bit: value record n
constexpr uint8_t kSymbolSlot = 0x70;        // 12-bit: symbol record n
constexpr uint8_t kGap = 0x80;               // 12-bit: skip n + 1 bytes
constexpr uint8_t kDataAtSymbol = 0x90;      // 12-bit: continue in data at symbol n
constexpr uint8_t kCodeOffset = 0xA0;        // 12-bit: module's code + n
constexpr uint8_t kDataOffset = 0xB0;        // 12-bit: module's data + n
constexpr uint8_t kUdataOffset = 0xC0;       // 12-bit: module's uninitialised data + n
constexpr uint8_t kSymbolPlus = 0xD0;        // 12-bit and a word: symbol n + w (inside another item only)
constexpr uint8_t kUnassigned = 0xE0;        // 0xE0..0xEF: no item or operand
constexpr uint8_t kWholeByte = 0xF0;         // 0xF0..0xFF: told apart by the whole byte, as follows
constexpr uint8_t kZero = 0xF0;
constexpr uint8_t kByte = 0xF1;
constexpr uint8_t kBranch = 0xF2;
constexpr uint8_t kWord = 0xF3;
constexpr uint8_t kToCode = 0xF4;
constexpr uint8_t kToData = 0xF5;
constexpr uint8_t kEntry = 0xF6;
constexpr uint8_t kCodeWord = 0xF7;
constexpr uint8_t kDataWord = 0xF8;
constexpr uint8_t kCall = 0xF9;
constexpr uint8_t kRelativeWord = 0xFA;
constexpr uint8_t kUdataWord = 0xFB;
constexpr uint8_t kZeroAlt = 0xFE;
constexpr uint8_t kFiller = 0xFF;
// The group of a first byte: its high four bits.
constexpr uint8_t group(uint8_t first) { return first & 0xF0; }
}  // namespace code

// Expression operators; 1 to 10 take two operands, 11 to 14 one.
enum Operator : uint8_t { kAdd = 1, kSub, kMul, kDiv, kMod, kAnd, kOr, kXor, kShr, kShl, kNot, kNeg, kHigh, kLow };
constexpr bool is_unary(uint8_t op) { return op >= kNot; }
constexpr bool is_operator(uint8_t op) { return op >= kAdd && op <= kLow; }

// Symbol and value slot numbers, segment offsets in short forms, gaps and
// data-at items carry 12 bits.
constexpr uint32_t kIndexLimit = 4096;
constexpr bool fits_index(uint32_t n) { return n < kIndexLimit; }

enum class Segment : uint8_t { kCode, kData, kUdata };

// ---- Encoder ----
// Operands. Slot numbers must fit in 12 bits (fits_index); callers check.
Bytes constant_operand(uint16_t v);                   // the shortest of 0x3n, 0x4n, 0x5n b, 0xF3 w
Bytes word_operand(uint16_t v);                       // always 0xF3 w
Bytes zero_operand();                                 // 0xF0
Bytes value_operand(uint16_t n);                      // 0x6n b
Bytes symbol_operand(uint16_t n);                     // 0x7n b
Bytes symbol_plus_operand(uint16_t n, uint16_t w);    // 0xDn b w
Bytes symbol_offset_operand(uint16_t n, uint16_t w);  // 0x7n b when w is 0, else 0xDn b w
Bytes segment_operand(Segment seg, uint16_t off);     // 0xAn/0xBn/0xCn b below 4096, else 0xF7/0xF8/0xFB w
Bytes expression_operand(uint8_t op, const Bytes& a, const Bytes& b);  // binary operator
Bytes expression_operand(uint8_t op, const Bytes& a);                  // unary operator

// Items, appended to a stream.
void put_literal(Bytes& out, const uint8_t* bytes, size_t n);  // 0x1n items of at most 16 bytes
// Stores the operand's value as a word. A symbol-plus operand is no item by
// itself, so it goes out as (operand + 0), which stores the same value.
void put_word_item(Bytes& out, const Bytes& operand);
// 0xF1 byte, 0xF2 branch, 0xF6 entry, 0xFA relative word: the code, then the operand.
void put_operand_item(Bytes& out, uint8_t item_code, const Bytes& operand);
void put_gap(Bytes& out, uint32_t count);       // 0x8n b items of at most 4096 bytes; 0 writes none
void put_data_at(Bytes& out, uint16_t symbol);  // 0x9n b
void put_code(Bytes& out, uint8_t item_code);   // a one-byte item: switch, call, filler, end

// ---- Decoder ----
enum class OperandKind : uint8_t {
  kConstant,    // number: the value
  kValueSlot,   // number: value record index
  kSymbolSlot,  // number: symbol record index
  kSymbolPlus,  // number: symbol record index, addend: the word
  kCodeOffset,  // number: offset into the module's code
  kDataOffset,
  kUdataOffset,
  kExpression,  // number: the operator; its operands follow in prefix order
};

struct OperandNode {
  OperandKind kind = OperandKind::kConstant;
  uint8_t code = 0;  // the first byte
  uint16_t number = 0;
  uint16_t addend = 0;
};

// An operand as its nodes in prefix order: an expression node is followed by
// its first operand, then its second.
using Operand = std::vector<OperandNode>;

enum class ItemKind : uint8_t {
  kEnd,
  kLiteral,
  kWord,
  kGap,
  kDataAtSymbol,
  kByte,
  kBranch,
  kToCode,
  kToData,
  kEntry,
  kCall,
  kRelativeWord,
  kFiller,
};

struct Item {
  ItemKind kind = ItemKind::kEnd;
  uint8_t code = 0;     // the first byte
  uint32_t offset = 0;  // in the stream
  uint32_t size = 0;    // bytes, the first included
  uint32_t count = 0;   // literal: bytes stored (they follow the first byte); gap: bytes skipped
  uint16_t symbol = 0;  // data at symbol: the symbol record index
  Operand operand;      // word, byte, branch, entry, relative word
};

// The name of an item for a reader: "end", "bytes", "word", "gap", "data-at",
// "byte", "branch", "code", "data", "entry", "call", "relword", "filler".
const char* item_name(ItemKind kind);
// How many bytes the item stores in its segment (a gap skips, it stores none).
uint32_t stored_bytes(const Item& item);

// Reads the items of a stream one at a time. The stream may end without an
// end item: done() then turns true after the last whole item.
class ItemDecoder {
 public:
  ItemDecoder(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  // The next item; false when there is none (done()) or the bytes are no
  // item, then with `error` saying what and where (offsets in the stream).
  bool next(Item& item, FormatError& error);
  bool done() const { return !failed_ && (ended_ || at_ >= size_); }
  bool saw_end_item() const { return ended_; }
  size_t position() const { return at_; }

 private:
  bool read_item(Item& item, FormatError& error);
  bool read_operand(Operand& operand, FormatError& error);
  bool read_index(uint8_t first, uint16_t& n, FormatError& error);
  bool read_word(uint16_t& w, FormatError& error);

  const uint8_t* bytes_;
  size_t size_;
  size_t at_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// How far a stream runs: up to and including its end item, or all of its
// bytes when it has none.
struct StreamExtent {
  size_t length = 0;
  bool ended = false;  // an end item was met
};
// False with `error` at the first byte that is no item.
bool measure_stream(const uint8_t* bytes, size_t size, StreamExtent& extent, FormatError& error);

}  // namespace objfmt
