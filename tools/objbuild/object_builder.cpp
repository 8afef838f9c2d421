// Operands, modules and object files, written through the object-format
// library; the builder checks what a fixture asks for and follows the
// segment positions.
#include "tools/objbuild/object_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "objfmt/module.h"

namespace objbuild {

namespace {

[[noreturn]] void misuse(const char* what, unsigned n) {
  std::fprintf(stderr, "objbuild: %s (%u)\n", what, n);
  std::abort();
}

uint16_t checked_index(uint16_t n, const char* what) {
  if (!objfmt::fits_index(n)) misuse(what, n);
  return n;
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

objfmt::Name8 name_field(const Bytes& name8) {
  objfmt::Name8 n{};
  std::copy_n(name8.begin(), std::min<size_t>(8, name8.size()), n.begin());
  return n;
}

}  // namespace

Bytes name8(const std::string& name) {
  Bytes out(8, 0);
  for (size_t i = 0; i < name.size() && i < 8; ++i) out[i] = static_cast<uint8_t>(name[i]);
  return out;
}

void put_word(Bytes& out, uint16_t w) {
  out.push_back(static_cast<uint8_t>(w & 0xFF));
  out.push_back(static_cast<uint8_t>(w >> 8));
}

namespace op {

Bytes constant(uint16_t v) { return objfmt::constant_operand(v); }
Bytes word(uint16_t v) { return objfmt::word_operand(v); }
Bytes zero() { return objfmt::zero_operand(); }
Bytes value(uint16_t n) { return objfmt::value_operand(checked_index(n, "value slot index out of range")); }
Bytes symbol(uint16_t n) { return objfmt::symbol_operand(checked_index(n, "symbol slot index out of range")); }

Bytes symbol_plus(uint16_t n, uint16_t w) {
  return objfmt::symbol_plus_operand(checked_index(n, "symbol slot index out of range"), w);
}

Bytes code(uint16_t off) { return objfmt::segment_operand(objfmt::Segment::kCode, off); }
Bytes data(uint16_t off) { return objfmt::segment_operand(objfmt::Segment::kData, off); }
Bytes udata(uint16_t off) { return objfmt::segment_operand(objfmt::Segment::kUdata, off); }

Bytes expr(uint8_t op, const Bytes& a, const Bytes& b) {
  if (op > 10) misuse("binary operator out of range", op);
  return objfmt::expression_operand(op, a, b);
}

Bytes expr1(uint8_t op, const Bytes& a) {
  if (op < 11 || op > 15) misuse("unary operator out of range", op);
  return objfmt::expression_operand(op, a);
}

}  // namespace op

// ---- Module ----

Module::Module(std::string name) : name_(std::move(name)) {}

uint16_t Module::symbol_record(uint8_t type, uint8_t flags, uint16_t value, uint16_t base, const Bytes& name) {
  const uint16_t index = symbol_count();
  symbols_.push_back(objfmt::SymbolRecord{type, flags, value, base, name_field(name)});
  return index;
}

uint16_t Module::global(const std::string& name, uint8_t type, uint16_t value, uint16_t base) {
  return symbol_record(type, GLOBAL, value, base, name8(name));
}

uint16_t Module::local(const std::string& name, uint8_t type, uint16_t value, uint16_t base) {
  return symbol_record(type, 0, value, base, name8(name));
}

uint16_t Module::external(const std::string& name, uint16_t size) {
  return symbol_record(EXTERN, GLOBAL, size, 0, name8(name));
}

uint16_t Module::value_record(uint8_t type, uint16_t value, uint16_t base, uint8_t flags) {
  const uint16_t index = value_count();
  values_.push_back(objfmt::ValueRecord{type, flags, value, base});
  return index;
}

void Module::advance(uint32_t n) {
  if (ended_ || segment_ == SEG_AT_SYMBOL) return;
  pos_[segment_] += n;
  high_[segment_] = std::max(high_[segment_], pos_[segment_]);
}

void Module::operand_item(uint8_t item, const Bytes& operand, uint32_t stored) {
  objfmt::put_operand_item(items_, item, operand);
  advance(stored);
}

Module& Module::bytes(const Bytes& b) {
  objfmt::put_literal(items_, b.data(), b.size());
  advance(static_cast<uint32_t>(b.size()));
  return *this;
}

Module& Module::word(const Bytes& operand) {
  objfmt::put_word_item(items_, operand);
  advance(2);
  return *this;
}

Module& Module::byte(const Bytes& operand) {
  operand_item(objfmt::code::kByte, operand, 1);
  return *this;
}

Module& Module::branch(const Bytes& operand) {
  operand_item(objfmt::code::kBranch, operand, 1);
  return *this;
}

Module& Module::relword(const Bytes& operand) {
  operand_item(objfmt::code::kRelativeWord, operand, 2);
  return *this;
}

Module& Module::entry(const Bytes& operand) {
  operand_item(objfmt::code::kEntry, operand, 0);
  return *this;
}

Module& Module::call() {
  objfmt::put_code(items_, objfmt::code::kCall);
  advance(1);
  return *this;
}

Module& Module::gap(uint16_t count) {
  objfmt::put_gap(items_, count);
  advance(count);
  return *this;
}

Module& Module::data_at(uint16_t symbol_index) {
  objfmt::put_data_at(items_, checked_index(symbol_index, "data-at symbol index out of range"));
  if (!ended_) segment_ = SEG_AT_SYMBOL;
  return *this;
}

Module& Module::to_code() {
  objfmt::put_code(items_, objfmt::code::kToCode);
  if (!ended_) segment_ = SEG_CODE;
  return *this;
}

Module& Module::to_data() {
  objfmt::put_code(items_, objfmt::code::kToData);
  if (!ended_) segment_ = SEG_DATA;
  return *this;
}

Module& Module::filler() {
  objfmt::put_code(items_, objfmt::code::kFiller);
  return *this;
}

Module& Module::raw(const Bytes& b) {
  append(items_, b);
  return *this;
}

Module& Module::end(uint8_t item) {
  objfmt::put_code(items_, item);
  ended_ = true;
  return *this;
}

Module& Module::code_size(uint16_t n) {
  code_size_ = n;
  return *this;
}
Module& Module::data_size(uint16_t n) {
  data_size_ = n;
  return *this;
}
Module& Module::udata_size(uint16_t n) {
  udata_size_ = n;
  return *this;
}
Module& Module::symbols_first(bool on) {
  symbols_first_ = on;
  return *this;
}
Module& Module::magic(uint16_t m) {
  magic_ = m;
  return *this;
}
Module& Module::module_length(uint16_t len) {
  module_length_ = len;
  return *this;
}
Module& Module::pad_to(uint16_t multiple) {
  pad_to_ = multiple;
  return *this;
}
Module& Module::override_symbol_offset(uint16_t v) {
  symbol_offset_ = v;
  return *this;
}
Module& Module::override_value_offset(uint16_t v) {
  value_offset_ = v;
  return *this;
}
Module& Module::override_value_end(uint16_t v) {
  value_end_ = v;
  return *this;
}

uint16_t Module::tracked_code_size() const { return static_cast<uint16_t>(high_[SEG_CODE] & 0xFFFF); }
uint16_t Module::tracked_data_size() const { return static_cast<uint16_t>(high_[SEG_DATA] & 0xFFFF); }

std::vector<std::string> Module::defined_names() const {
  std::vector<std::string> names;
  for (const objfmt::SymbolRecord& r : symbols_)
    if (r.defines_name()) names.emplace_back(objfmt::name_text(r.name));
  return names;
}

Bytes Module::build() const {
  Bytes items = items_;
  if (!ended_) objfmt::put_code(items, objfmt::code::kEnd);

  objfmt::ModuleHeader fields;
  fields.magic = magic_;
  fields.name = name_field(name8(name_));
  fields.code_bytes = code_size_.value_or(tracked_code_size());
  fields.data_bytes = data_size_.value_or(tracked_data_size());
  fields.udata_bytes = udata_size_.value_or(0);
  Bytes out = objfmt::lay_out_module(fields, symbols_, values_, items, symbols_first_, pad_to_);

  objfmt::ModuleHeader h = objfmt::decode_header(out.data());
  h.value_offset = value_offset_.value_or(h.value_offset);
  h.symbol_offset = symbol_offset_.value_or(h.symbol_offset);
  h.value_end = value_end_.value_or(h.value_end);
  h.module_length = module_length_.value_or(h.module_length);
  objfmt::encode_header(h, out.data());
  return out;
}

Bytes object_file(const std::vector<Module>& modules, const Bytes& trailing) {
  Bytes out;
  for (const Module& m : modules) append(out, m.build());
  append(out, trailing);
  return out;
}

}  // namespace objbuild
