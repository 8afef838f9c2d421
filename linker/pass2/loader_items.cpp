#include "linker/pass2/loader_items.h"

#include <vector>

#include "linker/diagnostics.h"
#include "linker/link_context.h"
#include "linker/pass1/pass1_reader.h"
#include "linker/pass2/address_tables.h"
#include "linker/pass2/image_writer.h"
#include "objfmt/items.h"

namespace linker {

namespace code = objfmt::code;

namespace {

// A byte inside an item or operand: the file must not end here.
uint8_t next_byte(LinkContext& ctx) {
  int c = ctx.input_stream->get();
  if (c < 0) fatal(ctx, "Object file is bad!");
  return static_cast<uint8_t>(c);
}

uint16_t next_word(LinkContext& ctx) {
  uint8_t lo = next_byte(ctx);
  uint8_t hi = next_byte(ctx);
  return static_cast<uint16_t>(lo | (hi << 8));
}

int16_t as_signed(uint16_t v) { return static_cast<int16_t>(v); }

uint16_t shift_right(uint16_t a, uint16_t b) {
  unsigned count = b & 0xFF;
  int16_t sa = as_signed(a);
  if (count >= 16) return sa < 0 ? 0xFFFF : 0;
  return static_cast<uint16_t>(sa >> count);
}

uint16_t shift_left(uint16_t a, uint16_t b) {
  unsigned count = b & 0xFF;
  return count >= 16 ? 0 : static_cast<uint16_t>(a << count);
}

// Items and operands are told apart by the group of their first byte (its
// high four bits), except in the 0xF0 group, where the whole byte counts.
using code::group;

[[noreturn]] void unknown_item(LinkContext& ctx, uint8_t byte) {
  fatal(ctx, "Unknown loader item (%02x).", static_cast<unsigned>(byte));
}

// Leaves the segment in use: its running address takes pc.
void leave_segment(LinkContext& ctx) { *ctx.cur_counter = ctx.pc; }

void switch_to(LinkContext& ctx, uint16_t segment, uint16_t* counter) {
  leave_segment(ctx);
  ctx.cur_counter = counter;
  ctx.cur_segment = segment;
  set_address(ctx, *counter);
}

void position_at_records(LinkContext& ctx, uint32_t offset) {
  const ModuleHeader& h = ctx.module_header;
  if (!h.records_first()) ctx.input_stream->seek(static_cast<uint64_t>(offset) + h.symbol_offset);
}

}  // namespace

uint16_t apply_operator(uint8_t op, uint16_t a, uint16_t b) {
  switch (op) {
    case objfmt::kAdd: return static_cast<uint16_t>(a + b);
    case objfmt::kSub: return static_cast<uint16_t>(a - b);
    case objfmt::kMul: return static_cast<uint16_t>(static_cast<uint32_t>(a) * b);  // not as int: that could overflow
    case objfmt::kDiv:  // signed, truncated toward zero; a / 0 is 0, and -32768 / -1 wraps to -32768
      if (b == 0) return 0;
      return static_cast<uint16_t>(static_cast<int32_t>(as_signed(a)) / as_signed(b));
    case objfmt::kMod:  // sign of a; a % 0 is a
      if (b == 0) return a;
      return static_cast<uint16_t>(static_cast<int32_t>(as_signed(a)) % as_signed(b));
    case objfmt::kAnd: return a & b;
    case objfmt::kOr: return a | b;
    case objfmt::kXor: return a ^ b;
    case objfmt::kShr: return shift_right(a, b);
    case objfmt::kShl: return shift_left(a, b);
    case objfmt::kNot: return static_cast<uint16_t>(~a);
    case objfmt::kNeg: return static_cast<uint16_t>(-a);
    case objfmt::kHigh: return static_cast<uint16_t>((a >> 8) & 0xFF);
    case objfmt::kLow: return a & 0xFF;
    default: return 0;
  }
}

uint16_t read_index(LinkContext& ctx, uint8_t first) {
  uint8_t b = next_byte(ctx);
  return static_cast<uint16_t>(b * 16 + (first & 0x0F));
}

namespace {

// An operand that is not an expression: its value from the bytes that follow.
uint16_t read_leaf(LinkContext& ctx, uint8_t first) {
  uint8_t lo = first & 0x0F;
  switch (group(first)) {
    case code::kSmallConstant: return lo;
    case code::kNegativeConstant: return static_cast<uint16_t>(-(lo + 1));
    case code::kConstant12: return static_cast<uint16_t>(read_index(ctx, first) - 2048);
    case code::kValueSlot: return slot(ctx.value_slots, read_index(ctx, first));
    case code::kSymbolSlot: return slot(ctx.symbol_slots, read_index(ctx, first));
    case code::kCodeOffset: return static_cast<uint16_t>(ctx.mod_code_start + read_index(ctx, first));
    case code::kDataOffset: return static_cast<uint16_t>(ctx.mod_data_start + read_index(ctx, first));
    case code::kUdataOffset: return static_cast<uint16_t>(ctx.udata_size + read_index(ctx, first));
    case code::kSymbolPlus: {
      uint16_t n = read_index(ctx, first);
      uint16_t w = next_word(ctx);
      return static_cast<uint16_t>(slot(ctx.symbol_slots, n) + w);
    }
    case group(code::kZero):
      switch (first) {
        case code::kZero:
        case code::kZeroAlt: return 0;
        case code::kWord: return next_word(ctx);
        case code::kCodeWord: return static_cast<uint16_t>(ctx.mod_code_start + next_word(ctx));
        case code::kDataWord: return static_cast<uint16_t>(ctx.mod_data_start + next_word(ctx));
        case code::kUdataWord: return static_cast<uint16_t>(ctx.udata_size + next_word(ctx));
        default: fatal(ctx, "Object file is bad!");
      }
    default: unknown_item(ctx, first);
  }
}

// An expression whose operands are still being read.
struct PendingExpression {
  uint8_t first;  // the expression code + operator
  bool has_a;
  uint16_t a;
};

// Expressions nest to any depth, so they are evaluated with a stack of the
// pending ones rather than by recursion; operands are still read and
// evaluated in stream order, and an operator is applied (or refused) once
// its operands have been read.
uint16_t read_expression(LinkContext& ctx, uint8_t first) {
  std::vector<PendingExpression> pending;
  uint8_t byte = first;
  for (;;) {
    if (group(byte) == code::kExpression) {
      pending.push_back({byte, false, 0});
      byte = next_byte(ctx);
      continue;
    }
    uint16_t value = read_leaf(ctx, byte);
    // Hand the value to the innermost pending expression; every expression
    // that is complete now becomes the value of the one around it.
    for (;;) {
      if (pending.empty()) return value;
      PendingExpression& e = pending.back();
      uint8_t lo = e.first & 0x0F;
      if (!e.has_a && !objfmt::is_unary(lo)) {
        e.has_a = true;
        e.a = value;
        break;  // its second operand comes next
      }
      uint16_t a = e.has_a ? e.a : value;
      uint16_t b = e.has_a ? value : 0;
      if (!objfmt::is_operator(lo)) unknown_item(ctx, e.first);
      pending.pop_back();
      value = apply_operator(lo, a, b);
    }
    byte = next_byte(ctx);
  }
}

}  // namespace

uint16_t read_operand(LinkContext& ctx, uint8_t first) {
  // Most operands are no expression: they are read without the stack.
  if (group(first) != code::kExpression) return read_leaf(ctx, first);
  return read_expression(ctx, first);
}

void load_module(LinkContext& ctx, uint32_t offset) {
  ctx.input_stream->seek(offset);
  if (!read_header(ctx) || ctx.module_header.magic != kObjectMagic) fatal(ctx, "Cannot read module on pass2.");
  const ModuleHeader& h = ctx.module_header;
  if (!h.offsets_consistent()) fatal(ctx, "Object file is bad!");

  position_at_records(ctx, offset);
  load_symbol_slots(ctx);
  load_value_slots(ctx);
  if (!h.records_first()) ctx.input_stream->seek(static_cast<uint64_t>(offset) + kHeaderSize);

  ctx.cur_counter = &ctx.code_size;
  ctx.cur_segment = 0;
  set_address(ctx, ctx.code_size);
  ctx.mod_code_start = ctx.code_size;
  ctx.mod_data_start = ctx.data_size;

  ItemObserver* const observer = ctx.item_observer;
  if (observer) observer->module_items(offset);
  for (;;) {
    int c = ctx.input_stream->get();
    if (c < 0) fatal(ctx, "Object file is bad!");  // the file ends before the module's end item
    uint8_t item = static_cast<uint8_t>(c);
    if (observer) observer->item(ctx.input_stream->tell() - 1, item);
    uint8_t lo = item & 0x0F;
    switch (group(item)) {
      case code::kEnd:
        if (observer) observer->module_end();
        leave_segment(ctx);
        ctx.code_size = static_cast<uint16_t>(ctx.mod_code_start + h.code_bytes);
        ctx.data_size = static_cast<uint16_t>(ctx.mod_data_start + h.data_bytes);
        ctx.udata_size = static_cast<uint16_t>(ctx.udata_size + h.udata_bytes);
        return;
      case code::kLiteral:
        if (const uint8_t* bytes = ctx.input_stream->peek_held(lo + 1u)) {
          emit_bytes(ctx, bytes, lo + 1u);
          ctx.input_stream->skip(lo + 1u);
        } else {
          for (int i = 0; i <= lo; ++i) emit_byte(ctx, next_byte(ctx));
        }
        break;
      case code::kExpression:
      case code::kSmallConstant:
      case code::kNegativeConstant:
      case code::kConstant12:
      case code::kValueSlot:
      case code::kSymbolSlot:
      case code::kCodeOffset:
      case code::kDataOffset:
      case code::kUdataOffset: emit_word(ctx, read_operand(ctx, item)); break;
      case code::kGap: {
        uint16_t n = read_index(ctx, item);
        set_address(ctx, static_cast<uint16_t>(ctx.pc + n + 1));
        break;
      }
      case code::kDataAtSymbol: {
        uint16_t n = read_index(ctx, item);
        leave_segment(ctx);
        ctx.cur_counter = &ctx.common_counter;
        ctx.cur_segment = 1;
        set_address(ctx, slot(ctx.symbol_slots, n));
        break;
      }
      case group(code::kZero):
        switch (item) {
          case code::kZero:
          case code::kWord:
          case code::kCodeWord:
          case code::kDataWord:
          case code::kUdataWord:
          case code::kZeroAlt: emit_word(ctx, read_operand(ctx, item)); break;
          case code::kByte: emit_byte(ctx, read_operand(ctx, next_byte(ctx))); break;
          case code::kBranch: {
            uint16_t target = static_cast<uint16_t>(ctx.pc + 1);
            uint16_t value = read_operand(ctx, next_byte(ctx));
            int16_t d = as_signed(static_cast<uint16_t>(value - target));
            if (d > 127 || d < -128) error(ctx, "Branch out of range @pc=%x", static_cast<unsigned>(ctx.pc));
            emit_byte(ctx, static_cast<uint16_t>(d & 0xFF));
            break;
          }
          case code::kToCode: switch_to(ctx, 0, &ctx.code_size); break;
          case code::kToData: switch_to(ctx, 1, &ctx.data_size); break;
          case code::kEntry: ctx.entry_point = read_operand(ctx, next_byte(ctx)); break;
          case code::kCall: emit_byte(ctx, ctx.call_opcode); break;
          case code::kRelativeWord: {
            uint16_t target = static_cast<uint16_t>(ctx.pc + 2);
            uint16_t value = read_operand(ctx, next_byte(ctx));
            emit_word(ctx, static_cast<uint16_t>(value - target));
            break;
          }
          case code::kFiller: break;
          default: unknown_item(ctx, item);
        }
        break;
      default: unknown_item(ctx, item);
    }
  }
}

}  // namespace linker
