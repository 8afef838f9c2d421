// Values into loader items, places into segment switches and gaps.
#include "asm/object_output.h"

#include <bit>
#include <utility>

namespace zlas {

namespace {

using objfmt::Bytes;

// Turns the second pass's values and places into loader items, segment switches and gaps of the
// object module. Absolute bytes gather in pending_; word, byte and branch call move_to to reach
// the place, then flush that run before writing their own item, so the items keep their order.
// operand forms the loader operand of a value and recurses through linker_operand where the linker
// must finish the sum. Failures are held for take_error, while a false return from a write means
// that the place could not be reached.
uint8_t link_operator(Op op) {
  switch (op) {
    case Op::Add: return objfmt::kAdd;
    case Op::Sub: return objfmt::kSub;
    case Op::Mul: return objfmt::kMul;
    case Op::Div: return objfmt::kDiv;
    case Op::Mod: return objfmt::kMod;
    case Op::And: return objfmt::kAnd;
    case Op::Or: return objfmt::kOr;
    case Op::Xor: return objfmt::kXor;
    case Op::Shr: return objfmt::kShr;
    case Op::Shl: return objfmt::kShl;
    case Op::Not: return objfmt::kNot;
    case Op::Neg: return objfmt::kNeg;
    case Op::High: return objfmt::kHigh;
    case Op::Low: return objfmt::kLow;
    default: return objfmt::kAdd;  // comparisons and unary + never reach the linker
  }
}

// Only the four operators that linker_operand treats apart are named, for the text of its
// refusals.
const char* operator_name(Op op) {
  switch (op) {
    case Op::Div: return "/";
    case Op::Mod: return "MOD";
    case Op::Shr: return "SHR";
    case Op::Shl: return "SHL";
    default: return "?";
  }
}

// x SHR k as an unsigned shift: the linker's shift brings in the sign bit,
// the mask takes it out again.
Bytes logical_shift(const Bytes& x, unsigned k) {
  // For x = 8000H and k = 4 the signed shift gives F800H, and the mask 0FFFH leaves 0800H. Callers
  // pass k from 1 to 15.
  return objfmt::expression_operand(
      objfmt::kAnd, objfmt::expression_operand(objfmt::kShr, x, objfmt::constant_operand(static_cast<uint16_t>(k))),
      objfmt::constant_operand(static_cast<uint16_t>(0xFFFFu >> k)));
}

objfmt::Segment header_segment(Stream s) {
  switch (s) {
    case Stream::Data: return objfmt::Segment::kData;
    case Stream::Udata: return objfmt::Segment::kUdata;
    // A common block would fall in here as code; reach keeps it away by handling it first.
    default: return objfmt::Segment::kCode;
  }
}

}  // namespace

// Only an absolute value has a weak type. A weak address gives 0, as does a value based on a
// symbol or left to the linker.
uint8_t public_symbol_type(const Value& v, bool weak) {
  switch (v.base) {
    case Base::Absolute: return weak ? objfmt::kWeak : objfmt::kAbsolute;
    case Base::Code: return weak ? 0 : objfmt::kCode;
    case Base::Data: return weak ? 0 : objfmt::kData;
    case Base::Udata: return weak ? 0 : objfmt::kUdata;
    default: return 0;
  }
}

ObjectWriter::ObjectWriter(const std::string& module_name) : module_(module_name) {}

bool ObjectWriter::refuse(std::string message) {
  // The first message is kept until take_error collects it. The false result lets callers refuse
  // and return in one statement.
  if (refused_.empty()) refused_ = std::move(message);
  return false;
}

std::optional<std::string> ObjectWriter::take_error() {
  if (!refused_.empty()) return std::exchange(refused_, std::string());
  // A failed module stays failed, so the flag lets its error out once instead of at each later
  // statement; refusals can come again.
  if (module_.failed() && !module_error_taken_) {
    module_error_taken_ = true;
    return module_.error();
  }
  return std::nullopt;
}

void ObjectWriter::flush_literals() {
  if (pending_.empty()) return;
  module_.literal(pending_.data(), pending_.size());
  pending_.clear();
}

bool ObjectWriter::move_to(const Place& at) {
  // Two common blocks share one stream value, so the symbol must match too.
  const bool same_stream = at.stream == stream_ && (at.stream != Stream::Common || at.symbol == common_);
  if (same_stream && position() == at.offset) return true;
  // The run must go out before the switch, or its bytes would land in the new segment and the
  // position read below would leave them out.
  flush_literals();
  if (!same_stream) {
    switch (at.stream) {
      case Stream::Code: module_.to_code(); break;
      case Stream::Data: module_.to_data(); break;
      case Stream::Common:
        module_.data_at(at.symbol);
        common_ = at.symbol;
        break;
      case Stream::Udata: return false;  // holds no bytes
    }
    stream_ = at.stream;
  }
  // True here keeps a failed module from also being reported as a misplaced byte; its error comes
  // through take_error.
  if (module_.failed()) return true;
  // The module only moves forward: from 10H a place at 18H is reached by a gap of 8, while one at
  // 0FH is refused.
  if (module_.position() > at.offset) return false;
  module_.gap(at.offset - module_.position());
  return true;
}

// The shortest operand with the value.
bool ObjectWriter::operand(const Value& v, Bytes& out) {
  switch (v.base) {
    case Base::Absolute: out = objfmt::constant_operand(v.offset); return true;
    case Base::Code: out = objfmt::segment_operand(objfmt::Segment::kCode, v.offset); return true;
    case Base::Data: out = objfmt::segment_operand(objfmt::Segment::kData, v.offset); return true;
    case Base::Udata: out = objfmt::segment_operand(objfmt::Segment::kUdata, v.offset); return true;
    case Base::Symbol: return module_.symbol_operand(v.symbol, v.offset, out);
    case Base::Linker: return linker_operand(*v.tree, out);
  }
  return false;
}

bool ObjectWriter::linker_operand(const LinkTree& t, Bytes& out) {
  switch (t.op) {
    case Op::Div:
    case Op::Mod:
    case Op::Shr:
    case Op::Shl:
      // The unsigned rewriting in unsigned_operand needs the number itself, so a right side that
      // is not absolute is refused.
      if (!t.b.is_absolute())
        return refuse(std::string("'") + operator_name(t.op) + "' of a value the linker finishes needs a constant " +
                      (t.op == Op::Div || t.op == Op::Mod ? "divisor" : "count"));
      return unsigned_operand(t.op, t.a, t.b.offset, out);
    default: break;
  }
  const uint8_t o = link_operator(t.op);
  Bytes a;
  if (!operand(t.a, a)) return false;
  if (objfmt::is_unary(o)) {
    out = objfmt::expression_operand(o, a);
    return true;
  }
  Bytes b;
  if (!operand(t.b, b)) return false;
  out = objfmt::expression_operand(o, a, b);
  return true;
}

// `a op n` with n a constant, as the linker computes it to give the
// unsigned result. Where the linker's signed operator gives that result for
// every a (a divisor or count of 0 or 1, a left shift under 256), the
// operator goes out as it stands.
bool ObjectWriter::unsigned_operand(Op op, const Value& a, uint16_t n, Bytes& out) {
  Bytes x;
  // The left operand is formed first, so its own refusal is the one reported, even where the
  // result would be a constant.
  if (!operand(a, x)) return false;
  const Bytes count = objfmt::constant_operand(n);
  // The shift that equals a division by n: 4 for 16. For n = 0 it is 16, but that case returns
  // before k is used.
  const auto k = static_cast<unsigned>(std::countr_zero(n));
  const bool power_of_two = std::has_single_bit(n);
  switch (op) {
    case Op::Div:
    case Op::Mod:
      if (n == 0) return refuse("division by zero");
      if (n == 1) break;
      if (!power_of_two)
        return refuse(std::string("'") + operator_name(op) + "' by " + std::to_string(n) +
                      " of a value the linker finishes: the linker divides signed, and only a power of two gives "
                      "the unsigned result");
      // MOD 16 becomes AND 000FH, a division by 256 becomes HIGH, and a division by 16 becomes a
      // masked shift by 4.
      if (op == Op::Mod)
        out = objfmt::expression_operand(objfmt::kAnd, x, objfmt::constant_operand(static_cast<uint16_t>(n - 1)));
      else if (k == 8)
        out = objfmt::expression_operand(objfmt::kHigh, x);
      else
        out = logical_shift(x, k);
      return true;
    case Op::Shr:
      if (n == 0) break;
      // From 16 on no bit is left, and logical_shift must not be given such a count.
      out = n >= 16 ? objfmt::constant_operand(0) : logical_shift(x, n);
      return true;
    case Op::Shl:
      if (n < 256) break;  // the linker counts the low byte: 16 to 255 give 0 as here
      // A count of 256 has a low byte of 0, so the linker would leave the value unshifted; the
      // constant gives the right result.
      out = objfmt::constant_operand(0);
      return true;
    default: break;
  }
  out = objfmt::expression_operand(link_operator(op), x, count);
  return true;
}

bool ObjectWriter::literal(const Place& at, uint8_t byte) {
  if (module_.failed()) return true;
  if (!move_to(at)) return false;
  pending_.push_back(byte);
  run_end_ = position();
  // The run is checked at each byte, while it is still pending. The room asked for is its bytes
  // plus one for each 16 begun: 17 bytes ask for 19.
  if (run_end_ > objfmt::kMaxFieldValue)
    flush_literals();  // which the module refuses
  else if (!module_.has_room(pending_.size() + (pending_.size() + 15) / 16))
    pending_.clear();
  return true;
}

bool ObjectWriter::word(const Place& at, const Value& v) {
  if (v.base == Base::Absolute) {
    // The low byte goes first: 1234H becomes 34H, 12H. The second byte is tried even if the first
    // was refused, and either refusal makes the result false.
    const bool ok = literal(at, static_cast<uint8_t>(v.offset & 0xFF));
    Place next = at;
    next.offset = static_cast<uint16_t>(at.offset + 1);
    return literal(next, static_cast<uint8_t>(v.offset >> 8)) && ok;
  }
  if (module_.failed()) return true;
  if (!move_to(at)) return false;
  // move_to leaves the run pending when the place simply continues it, so it has to go out here,
  // ahead of this item.
  flush_literals();
  Bytes b;
  // With no operand nothing is written and the result is still true, since the place was fine; the
  // refusal waits in refused_.
  if (operand(v, b)) module_.word(b);
  return true;
}

bool ObjectWriter::byte(const Place& at, const Value& v) {
  if (v.base == Base::Absolute) return literal(at, static_cast<uint8_t>(v.offset & 0xFF));
  if (module_.failed()) return true;
  if (!move_to(at)) return false;
  flush_literals();
  Bytes b;
  if (operand(v, b)) module_.byte(b);
  return true;
}

// ObjectEmission::relative sends a target here when its distance is not known yet; a known
// displacement goes out as a literal.
bool ObjectWriter::branch(const Place& at, const Value& target) {
  if (module_.failed()) return true;
  if (!move_to(at)) return false;
  flush_literals();
  Bytes b;
  if (operand(target, b)) module_.branch(b);
  return true;
}

void ObjectWriter::entry(const Value& start) {
  // An entry has no place to move to, so the flush that keeps it behind earlier bytes is done
  // directly.
  flush_literals();
  Bytes b;
  if (operand(start, b)) module_.entry(b);
}

void ObjectWriter::reach(Stream stream, uint32_t end) {
  if (stream == Stream::Common)
    module_.reach_block(end);
  else
    module_.reach(header_segment(stream), end);
}

void ObjectWriter::add_symbol(const SymbolOut& s) {
  flush_literals();  // so that the module's length counts every item
  objfmt::SymbolRecord r;
  r.type = s.type;
  r.flags = objfmt::kGlobalFlag;
  r.value = s.value;
  r.name = objfmt::name_from(s.name);
  module_.add_symbol(r);
}

void ObjectWriter::set_sizes(uint32_t code, uint32_t data, uint32_t udata) {
  module_.set_size(objfmt::Segment::kCode, code);
  module_.set_size(objfmt::Segment::kData, data);
  module_.set_size(objfmt::Segment::kUdata, udata);
}

std::vector<uint8_t> ObjectWriter::build() {
  // The order counts: pending bytes first, then the end item, then the finished module. Nothing
  // may be written after this.
  flush_literals();
  module_.end();
  return module_.build();
}

}  // namespace zlas
