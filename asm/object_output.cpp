// Values into loader items, places into segment switches and gaps.
#include "asm/object_output.h"

#include "tools/objbuild/object_builder.h"

namespace zlas {

namespace {

using objbuild::Bytes;

uint8_t link_operator(Op op) {
  switch (op) {
    case Op::Add: return objbuild::op::ADD;
    case Op::Sub: return objbuild::op::SUB;
    case Op::Mul: return objbuild::op::MUL;
    case Op::Div: return objbuild::op::DIV;
    case Op::Mod: return objbuild::op::MOD;
    case Op::And: return objbuild::op::AND;
    case Op::Or: return objbuild::op::OR;
    case Op::Xor: return objbuild::op::XOR;
    case Op::Shr: return objbuild::op::SHR;
    case Op::Shl: return objbuild::op::SHL;
    case Op::Not: return objbuild::op::NOT;
    case Op::Neg: return objbuild::op::NEG;
    case Op::High: return objbuild::op::HIGH;
    case Op::Low: return objbuild::op::LOW;
    default: return objbuild::op::ADD;  // comparisons and unary + never reach the linker
  }
}

// The shortest operand with the value.
Bytes operand(const Value& v) {
  namespace op = objbuild::op;
  switch (v.base) {
    case Base::Absolute: return op::constant(v.offset);
    case Base::Code: return op::code(v.offset);
    case Base::Data: return op::data(v.offset);
    case Base::Udata: return op::udata(v.offset);
    case Base::Symbol: return v.offset == 0 ? op::symbol(v.symbol) : op::symbol_plus(v.symbol, v.offset);
    case Base::Linker: {
      const uint8_t o = link_operator(v.tree->op);
      if (o >= op::NOT) return op::expr1(o, operand(v.tree->a));
      return op::expr(o, operand(v.tree->a), operand(v.tree->b));
    }
  }
  return op::zero();
}

// An operand that stands alone as an item: 0xDn is valid only inside one.
Bytes item_operand(const Value& v) {
  Bytes b = operand(v);
  if ((b[0] & 0xF0) == 0xD0) return objbuild::op::expr(objbuild::op::ADD, b, objbuild::op::constant(0));
  return b;
}

}  // namespace

uint8_t public_symbol_type(const Value& v, bool weak) {
  switch (v.base) {
    case Base::Absolute: return weak ? objbuild::WEAK : objbuild::ABS;
    case Base::Code: return weak ? 0 : objbuild::CODE;
    case Base::Data: return weak ? 0 : objbuild::DATA;
    case Base::Udata: return weak ? 0 : objbuild::UDATA;
    default: return 0;
  }
}

ObjectWriter::ObjectWriter(const std::string& module_name) : module_(std::make_unique<objbuild::Module>(module_name)) {}

ObjectWriter::~ObjectWriter() = default;

void ObjectWriter::flush_literals() {
  if (pending_.empty()) return;
  module_->bytes(pending_);
  pending_.clear();
}

bool ObjectWriter::move_to(const Place& at) {
  const bool same_stream = at.stream == stream_ && (at.stream != Stream::Common || at.symbol == common_);
  const size_t s = static_cast<size_t>(at.stream);
  if (same_stream && position_[s] == at.offset) return true;
  flush_literals();
  if (!same_stream) {
    switch (at.stream) {
      case Stream::Code: module_->to_code(); break;
      case Stream::Data: module_->to_data(); break;
      case Stream::Common:
        module_->data_at(at.symbol);
        position_[s] = 0;
        common_ = at.symbol;
        break;
    }
    stream_ = at.stream;
  }
  if (position_[s] > at.offset) return false;
  module_->gap(static_cast<uint16_t>(at.offset - position_[s]));
  position_[s] = at.offset;
  return true;
}

bool ObjectWriter::literal(const Place& at, uint8_t byte) {
  if (!move_to(at)) return false;
  pending_.push_back(byte);
  ++position_[static_cast<size_t>(stream_)];
  return true;
}

bool ObjectWriter::word(const Place& at, const Value& v) {
  if (v.base == Base::Absolute) {
    const bool ok = literal(at, static_cast<uint8_t>(v.offset & 0xFF));
    Place next = at;
    next.offset = static_cast<uint16_t>(at.offset + 1);
    return literal(next, static_cast<uint8_t>(v.offset >> 8)) && ok;
  }
  if (!move_to(at)) return false;
  flush_literals();
  module_->word(item_operand(v));
  position_[static_cast<size_t>(stream_)] += 2;
  return true;
}

bool ObjectWriter::byte(const Place& at, const Value& v) {
  if (v.base == Base::Absolute) return literal(at, static_cast<uint8_t>(v.offset & 0xFF));
  if (!move_to(at)) return false;
  flush_literals();
  module_->byte(operand(v));
  ++position_[static_cast<size_t>(stream_)];
  return true;
}

bool ObjectWriter::branch(const Place& at, const Value& target) {
  if (!move_to(at)) return false;
  flush_literals();
  module_->branch(operand(target));
  ++position_[static_cast<size_t>(stream_)];
  return true;
}

void ObjectWriter::entry(const Value& start) {
  flush_literals();
  module_->entry(operand(start));
}

void ObjectWriter::add_symbol(const SymbolOut& s) {
  if (s.type == objbuild::EXTERN)
    module_->external(s.name, s.value);
  else
    module_->global(s.name, s.type, s.value);
}

void ObjectWriter::set_sizes(uint16_t code, uint16_t data, uint16_t udata) {
  module_->code_size(code).data_size(data).udata_size(udata);
}

std::vector<uint8_t> ObjectWriter::build() {
  flush_literals();
  module_->end();
  return module_->build();
}

}  // namespace zlas
