/*
 * Converts between loader items as bytes and as structures. On the encoding side, operand
 * functions return small byte vectors and the put_ functions append items to a stream, several of
 * them taking such an operand. On the decoding side, next() calls read_item(), which chooses by
 * the first byte's high four bits and leaves operands to read_operand(); they share the cursor
 * at_, which moves past each byte as it is consumed. The first bad item stops the decoder for
 * good. measure_stream() runs a decoder over a stream just to learn where it ends.
 */
#include "objfmt/items.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace objfmt {

namespace {

// The low four bits of `base` must be clear, since they receive the low bits of n. With base 0x70,
// n = 0x123 gives 73 12, which read_index() turns back into 0x12 * 16 + 3. Bits of n above the
// twelfth are dropped without notice.
Bytes index_form(uint8_t base, uint16_t n) {
  return Bytes{static_cast<uint8_t>(base | (n & 0x0F)), static_cast<uint8_t>((n >> 4) & 0xFF)};
}

// Low byte first: 0x1234 after 0xF3 gives F3 34 12.
Bytes word_form(uint8_t first, uint16_t w) {
  return Bytes{first, static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)};
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

std::string byte_message(const char* what, uint8_t b) {
  char text[64];
  std::snprintf(text, sizeof text, "%s 0x%02x", what, b);
  return text;
}

}  // namespace

// ---- Encoder ----

Bytes constant_operand(uint16_t v) {
  // The value is taken as signed, so 0xFFFF is -1 and becomes the single byte 0x40. The one-byte
  // ranges also lie inside the 12-bit range, so they must be tested first. 100 is stored as 100 +
  // 2048 = 0x864, giving 54 86; anything outside -2048..2047 takes three bytes.
  const int s = static_cast<int16_t>(v);
  if (s >= 0 && s <= 15) return Bytes{static_cast<uint8_t>(code::kSmallConstant + s)};
  if (s >= -16 && s <= -1) return Bytes{static_cast<uint8_t>(code::kNegativeConstant + (-s - 1))};
  if (s >= -2048 && s <= 2047) return index_form(code::kConstant12, static_cast<uint16_t>(s + 2048));
  return word_operand(v);
}

Bytes word_operand(uint16_t v) { return word_form(code::kWord, v); }
Bytes zero_operand() { return Bytes{code::kZero}; }
Bytes value_operand(uint16_t n) { return index_form(code::kValueSlot, n); }
Bytes symbol_operand(uint16_t n) { return index_form(code::kSymbolSlot, n); }

Bytes symbol_plus_operand(uint16_t n, uint16_t w) {
  Bytes out = index_form(code::kSymbolPlus, n);
  out.push_back(static_cast<uint8_t>(w & 0xFF));
  out.push_back(static_cast<uint8_t>(w >> 8));
  return out;
}

Bytes symbol_offset_operand(uint16_t n, uint16_t w) { return w == 0 ? symbol_operand(n) : symbol_plus_operand(n, w); }

Bytes segment_operand(Segment seg, uint16_t off) {
  // Both tables are indexed by the Segment value and must keep the order of that enum. Code offset
  // 4095 still fits the short form, AF FF; 4096 becomes F7 00 10.
  static const uint8_t short_form[] = {code::kCodeOffset, code::kDataOffset, code::kUdataOffset};
  static const uint8_t long_form[] = {code::kCodeWord, code::kDataWord, code::kUdataWord};
  const auto s = static_cast<size_t>(seg);
  return fits_index(off) ? index_form(short_form[s], off) : word_form(long_form[s], off);
}

// The operands follow the operator in prefix order, without a length or an end mark: the decoder
// knows from the operator how many to expect. So the operator must suit the number of operands
// given.
Bytes expression_operand(uint8_t op, const Bytes& a, const Bytes& b) {
  Bytes out{static_cast<uint8_t>(code::kExpression | (op & 0x0F))};
  append(out, a);
  append(out, b);
  return out;
}

Bytes expression_operand(uint8_t op, const Bytes& a) {
  Bytes out{static_cast<uint8_t>(code::kExpression | (op & 0x0F))};
  append(out, a);
  return out;
}

void put_literal(Bytes& out, const uint8_t* bytes, size_t n) {
  // 40 bytes go out as chunks of 16, 16 and 8 with first bytes 1F, 1F and 17. A length of 0 writes
  // nothing.
  for (size_t at = 0; at < n; at += 16) {
    const size_t chunk = std::min<size_t>(16, n - at);
    out.push_back(static_cast<uint8_t>(code::kLiteral + chunk - 1));
    out.insert(out.end(), bytes + at, bytes + at + chunk);
  }
}

void put_word_item(Bytes& out, const Bytes& operand) {
  // read_item() refuses a first byte in the symbol-plus group, so the operand is wrapped in an
  // addition. Symbol 5 plus 0x1234 becomes 21 D5 00 34 12 30. The test on the first byte is
  // enough, because a symbol-plus deeper inside an expression is allowed.
  if (!operand.empty() && code::group(operand[0]) == code::kSymbolPlus) {
    append(out, expression_operand(kAdd, operand, constant_operand(0)));
  } else {
    append(out, operand);
  }
}

void put_operand_item(Bytes& out, uint8_t item_code, const Bytes& operand) {
  out.push_back(item_code);
  append(out, operand);
}

void put_gap(Bytes& out, uint32_t count) {
  while (count > 0) {
    const uint32_t n = std::min<uint32_t>(count, kIndexLimit);
    // The count is stored less one, so that a full 4096 fits in 12 bits. A gap of 5000 splits into
    // 4096 and 904, written as 8F FF 87 38.
    append(out, index_form(code::kGap, static_cast<uint16_t>(n - 1)));
    count -= n;
  }
}

void put_data_at(Bytes& out, uint16_t symbol) { append(out, index_form(code::kDataAtSymbol, symbol)); }

void put_code(Bytes& out, uint8_t item_code) { out.push_back(item_code); }

// ---- Decoder ----

const char* item_name(ItemKind kind) {
  // Indexed by ItemKind: a kind added or moved in the enum needs the same change here.
  static const char* const names[] = {"end",  "bytes", "word",  "gap",  "data-at", "byte",  "branch",
                                      "code", "data",  "entry", "call", "relword", "filler"};
  return names[static_cast<size_t>(kind)];
}

uint32_t stored_bytes(const Item& item) {
  switch (item.kind) {
    case ItemKind::kLiteral: return item.count;
    case ItemKind::kWord:
    case ItemKind::kRelativeWord: return 2;
    case ItemKind::kByte:
    case ItemKind::kBranch:
    case ItemKind::kCall: return 1;
    // Entry and filler items also land here and count as 0; a new kind that stores bytes needs its
    // own case.
    default: return 0;
  }
}

// Expects the cursor just past `first`. On failure neither n nor the cursor changes, and the error
// offset is where the missing byte would have been.
bool ItemDecoder::read_index(uint8_t first, uint16_t& n, FormatError& error) {
  if (at_ >= size_) {
    error = {at_, "loader item cut off by the end of the module"};
    return false;
  }
  n = static_cast<uint16_t>(bytes_[at_++] * 16 + (first & 0x0F));
  return true;
}

bool ItemDecoder::read_word(uint16_t& w, FormatError& error) {
  // The first test keeps the unsigned subtraction from wrapping round. Both bytes are read or
  // neither is.
  if (at_ > size_ || size_ - at_ < 2) {
    error = {at_, "loader item cut off by the end of the module"};
    return false;
  }
  w = get_word(bytes_ + at_);
  at_ += 2;
  return true;
}

// An operand in prefix order: `pending` counts the operands still to read, so
// the deepest expression is read in a loop.
bool ItemDecoder::read_operand(Operand& operand, FormatError& error) {
  operand.clear();
  size_t pending = 1;
  while (pending > 0) {
    if (at_ >= size_) {
      error = {at_, "operand cut off by the end of the module"};
      return false;
    }
    const size_t start = at_;
    const uint8_t first = bytes_[at_++];
    const uint8_t lo = first & 0x0F;
    OperandNode node;
    node.code = first;
    --pending;
    bool ok = true;
    switch (code::group(first)) {
      case code::kExpression:
        // Operators 0 and 15 are refused here, before is_unary(), which would accept 15.
        if (!is_operator(lo)) {
          error = {start, byte_message("unknown expression operator in loader item", first)};
          return false;
        }
        node.kind = OperandKind::kExpression;
        node.number = lo;
        // For 21 31 22 32 33, that is 1 + (2 - 3), `pending` goes from 1 to 2, 1, 2, 1 and 0 as
        // the five nodes are read.
        pending += is_unary(lo) ? 1 : 2;
        break;
      case code::kSmallConstant: node.number = lo; break;
      case code::kNegativeConstant: node.number = static_cast<uint16_t>(-(lo + 1)); break;
      case code::kConstant12:
        ok = read_index(first, node.number, error);
        // Undoes the bias added by constant_operand(): 54 86 gives 2148 - 2048 = 100. After a
        // failed read this works on 0, but the node is then dropped.
        node.number = static_cast<uint16_t>(node.number - 2048);
        break;
      case code::kValueSlot:
        node.kind = OperandKind::kValueSlot;
        ok = read_index(first, node.number, error);
        break;
      case code::kSymbolSlot:
        node.kind = OperandKind::kSymbolSlot;
        ok = read_index(first, node.number, error);
        break;
      case code::kCodeOffset:
        node.kind = OperandKind::kCodeOffset;
        ok = read_index(first, node.number, error);
        break;
      case code::kDataOffset:
        node.kind = OperandKind::kDataOffset;
        ok = read_index(first, node.number, error);
        break;
      case code::kUdataOffset:
        node.kind = OperandKind::kUdataOffset;
        ok = read_index(first, node.number, error);
        break;
      case code::kSymbolPlus:
        node.kind = OperandKind::kSymbolPlus;
        ok = read_index(first, node.number, error) && read_word(node.addend, error);
        break;
      case code::kWholeByte:
        switch (first) {
          case code::kZero:
          case code::kZeroAlt: node.number = 0; break;
          case code::kWord: ok = read_word(node.number, error); break;
          // The word form yields the same kind as the 12-bit form; only node.code still tells
          // which one was read.
          case code::kCodeWord:
            node.kind = OperandKind::kCodeOffset;
            ok = read_word(node.number, error);
            break;
          case code::kDataWord:
            node.kind = OperandKind::kDataOffset;
            ok = read_word(node.number, error);
            break;
          case code::kUdataWord:
            node.kind = OperandKind::kUdataOffset;
            ok = read_word(node.number, error);
            break;
          // Codes such as kByte or kCall begin items and cannot stand as an operand.
          default: error = {start, byte_message("no operand has the form", first)}; return false;
        }
        break;
      default: error = {start, byte_message("unknown loader item", first)}; return false;
    }
    if (!ok) return false;
    operand.push_back(node);
  }
  return true;
}

bool ItemDecoder::next(Item& item, FormatError& error) {
  // At the end of the stream `error` is left untouched, so a caller that gets false must ask
  // done() whether it was the end or a failure.
  if (failed_ || done()) return false;
  if (read_item(item, error)) return true;
  failed_ = true;
  return false;
}

bool ItemDecoder::read_item(Item& item, FormatError& error) {
  // next() has checked that at least one byte is left, so the first byte can be read without a
  // test.
  const size_t start = at_;
  const uint8_t first = bytes_[at_];
  item = Item{};
  item.code = first;
  item.offset = static_cast<uint32_t>(start);
  bool ok = true;
  const auto operand_item = [&](ItemKind kind) {
    item.kind = kind;
    // Steps over the item code, because the operand starts after it. The word cases call
    // read_operand() directly: there the first byte already belongs to the operand.
    ++at_;
    ok = read_operand(item.operand, error);
  };
  switch (code::group(first)) {
    case code::kEnd:
      item.kind = ItemKind::kEnd;
      ++at_;
      // Makes done() true even if bytes remain, so nothing after an end item is decoded.
      ended_ = true;
      break;
    case code::kLiteral:
      item.kind = ItemKind::kLiteral;
      item.count = (first & 0x0F) + 1u;
      // at_ is below size_ here, so the subtraction cannot wrap. First byte 0x13 needs 4 more
      // bytes. They are not copied: they start at item.offset + 1 in the stream.
      if (size_ - at_ - 1 < item.count) {
        error = {start, "literal bytes cut off by the end of the module"};
        return false;
      }
      at_ += 1 + item.count;
      break;
    case code::kGap:
    case code::kDataAtSymbol: {
      ++at_;
      uint16_t n = 0;
      ok = read_index(first, n, error);
      if (code::group(first) == code::kGap) {
        item.kind = ItemKind::kGap;
        item.count = n + 1u;
      } else {
        item.kind = ItemKind::kDataAtSymbol;
        item.symbol = n;
      }
      break;
    }
    case code::kSymbolPlus:
    case code::kUnassigned: error = {start, byte_message("unknown loader item", first)}; return false;
    case code::kWholeByte:
      switch (first) {
        case code::kZero:
        case code::kWord:
        case code::kCodeWord:
        case code::kDataWord:
        case code::kUdataWord:
        case code::kZeroAlt:
          item.kind = ItemKind::kWord;
          ok = read_operand(item.operand, error);
          break;
        case code::kByte: operand_item(ItemKind::kByte); break;
        case code::kBranch: operand_item(ItemKind::kBranch); break;
        case code::kEntry: operand_item(ItemKind::kEntry); break;
        case code::kRelativeWord: operand_item(ItemKind::kRelativeWord); break;
        case code::kToCode:
          item.kind = ItemKind::kToCode;
          ++at_;
          break;
        case code::kToData:
          item.kind = ItemKind::kToData;
          ++at_;
          break;
        case code::kCall:
          item.kind = ItemKind::kCall;
          ++at_;
          break;
        case code::kFiller:
          item.kind = ItemKind::kFiller;
          ++at_;
          break;
        default: error = {start, byte_message("unknown loader item", first)}; return false;
      }
      break;
    default:  // 0x20..0x7F, 0xA0..0xCF: the item is an operand stored as a word
      item.kind = ItemKind::kWord;
      ok = read_operand(item.operand, error);
      break;
  }
  if (!ok) return false;
  // Taken from the cursor, so it covers the whole operand however deeply it nests. A failed item
  // keeps size 0.
  item.size = static_cast<uint32_t>(at_ - start);
  return true;
}

bool measure_stream(const uint8_t* bytes, size_t size, StreamExtent& extent, FormatError& error) {
  ItemDecoder decoder(bytes, size);
  Item item;
  while (decoder.next(item, error)) {
  }
  // The loop ends alike on the last item and on an error; done() is false only after an error, and
  // `extent` then stays unchanged. For 30 00 FF the length is 2 and `ended` is true.
  if (!decoder.done()) return false;
  extent.length = decoder.position();
  extent.ended = decoder.saw_end_item();
  return true;
}

}  // namespace objfmt
