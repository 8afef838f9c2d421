// Operands, modules and object files.
#include "tools/objbuild/object_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace objbuild {

namespace {

[[noreturn]] void misuse(const char* what, unsigned n) {
  std::fprintf(stderr, "objbuild: %s (%u)\n", what, n);
  std::abort();
}

// A 12-bit form: the low 4 bits of n in the first byte, the rest in the next.
Bytes index_form(uint8_t base, uint16_t n, const char* what) {
  if (n >= 4096) misuse(what, n);
  return Bytes{static_cast<uint8_t>(base | (n & 0x0F)), static_cast<uint8_t>(n >> 4)};
}

Bytes offset_form(uint8_t short_base, uint8_t long_item, uint16_t off) {
  if (off < 4096) return index_form(short_base, off, "offset");
  Bytes out{long_item};
  put_word(out, off);
  return out;
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes record6(uint8_t type, uint8_t flags, uint16_t value, uint16_t base) {
  Bytes r{type, flags};
  put_word(r, value);
  put_word(r, base);
  return r;
}

void set_word(Bytes& out, size_t at, uint16_t w) {
  out[at] = static_cast<uint8_t>(w & 0xFF);
  out[at + 1] = static_cast<uint8_t>(w >> 8);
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

Bytes constant(uint16_t v) {
  const int s = static_cast<int16_t>(v);
  if (s >= 0 && s <= 15) return Bytes{static_cast<uint8_t>(0x30 + s)};
  if (s >= -16 && s <= -1) return Bytes{static_cast<uint8_t>(0x40 + (-s - 1))};
  if (s >= -2048 && s <= 2047) return index_form(0x50, static_cast<uint16_t>(s + 2048), "constant");
  return word(v);
}

Bytes word(uint16_t v) {
  Bytes out{0xF3};
  put_word(out, v);
  return out;
}

Bytes zero() { return Bytes{0xF0}; }
Bytes value(uint16_t n) { return index_form(0x60, n, "value slot index out of range"); }
Bytes symbol(uint16_t n) { return index_form(0x70, n, "symbol slot index out of range"); }

Bytes symbol_plus(uint16_t n, uint16_t w) {
  Bytes out = index_form(0xD0, n, "symbol slot index out of range");
  put_word(out, w);
  return out;
}

Bytes code(uint16_t off) { return offset_form(0xA0, 0xF7, off); }
Bytes data(uint16_t off) { return offset_form(0xB0, 0xF8, off); }
Bytes udata(uint16_t off) { return offset_form(0xC0, 0xFB, off); }

Bytes expr(uint8_t op, const Bytes& a, const Bytes& b) {
  if (op > 10) misuse("binary operator out of range", op);
  Bytes out{static_cast<uint8_t>(0x20 + op)};
  append(out, a);
  append(out, b);
  return out;
}

Bytes expr1(uint8_t op, const Bytes& a) {
  if (op < 11 || op > 15) misuse("unary operator out of range", op);
  Bytes out{static_cast<uint8_t>(0x20 + op)};
  append(out, a);
  return out;
}

}  // namespace op

// ---- Module ----

Module::Module(std::string name) : name_(std::move(name)) {}

uint16_t Module::symbol_record(uint8_t type, uint8_t flags, uint16_t value, uint16_t base, const Bytes& name) {
  const uint16_t index = symbol_count();
  append(symbols_, record6(type, flags, value, base));
  Bytes n = name;
  n.resize(8, 0);
  append(symbols_, n);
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
  append(values_, record6(type, flags, value, base));
  return index;
}

void Module::advance(uint32_t n) {
  if (ended_ || segment_ == SEG_AT_SYMBOL) return;
  pos_[segment_] += n;
  high_[segment_] = std::max(high_[segment_], pos_[segment_]);
}

void Module::operand_item(uint8_t item, const Bytes& operand, uint32_t stored) {
  items_.push_back(item);
  append(items_, operand);
  advance(stored);
}

Module& Module::bytes(const Bytes& b) {
  for (size_t at = 0; at < b.size(); at += 16) {
    const size_t n = std::min<size_t>(16, b.size() - at);
    items_.push_back(static_cast<uint8_t>(0x10 + n - 1));
    items_.insert(items_.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                  b.begin() + static_cast<std::ptrdiff_t>(at + n));
    advance(static_cast<uint32_t>(n));
  }
  return *this;
}

Module& Module::word(const Bytes& operand) {
  if (!operand.empty() && (operand[0] & 0xF0) == 0xD0) {
    items_.push_back(0x20 + op::ADD);
    append(items_, operand);
    append(items_, op::constant(0));
  } else {
    append(items_, operand);
  }
  advance(2);
  return *this;
}

Module& Module::byte(const Bytes& operand) {
  operand_item(0xF1, operand, 1);
  return *this;
}

Module& Module::branch(const Bytes& operand) {
  operand_item(0xF2, operand, 1);
  return *this;
}

Module& Module::relword(const Bytes& operand) {
  operand_item(0xFA, operand, 2);
  return *this;
}

Module& Module::entry(const Bytes& operand) {
  operand_item(0xF6, operand, 0);
  return *this;
}

Module& Module::call() {
  items_.push_back(0xF9);
  advance(1);
  return *this;
}

Module& Module::gap(uint16_t count) {
  uint32_t left = count;
  while (left > 0) {
    const uint32_t n = std::min<uint32_t>(left, 4096);
    append(items_, index_form(0x80, static_cast<uint16_t>(n - 1), "gap"));
    advance(n);
    left -= n;
  }
  return *this;
}

Module& Module::data_at(uint16_t symbol_index) {
  append(items_, index_form(0x90, symbol_index, "data-at symbol index out of range"));
  if (!ended_) segment_ = SEG_AT_SYMBOL;
  return *this;
}

Module& Module::to_code() {
  items_.push_back(0xF4);
  if (!ended_) segment_ = SEG_CODE;
  return *this;
}

Module& Module::to_data() {
  items_.push_back(0xF5);
  if (!ended_) segment_ = SEG_DATA;
  return *this;
}

Module& Module::filler() {
  items_.push_back(0xFF);
  return *this;
}

Module& Module::raw(const Bytes& b) {
  append(items_, b);
  return *this;
}

Module& Module::end(uint8_t item) {
  items_.push_back(item);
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
  for (size_t at = 0; at < symbols_.size(); at += SYMBOL_RECORD_SIZE) {
    const uint8_t type = symbols_[at];
    const uint8_t flags = symbols_[at + 1];
    const uint16_t value = static_cast<uint16_t>(symbols_[at + 2] | (symbols_[at + 3] << 8));
    if (!(flags & GLOBAL) || type == EXTERN || (type == COMMON && value == 0)) continue;
    std::string name;
    for (size_t i = 0; i < 8 && symbols_[at + 6 + i] != 0; ++i) name.push_back(static_cast<char>(symbols_[at + 6 + i]));
    names.push_back(name);
  }
  return names;
}

Bytes Module::build() const {
  Bytes items = items_;
  if (!ended_) items.push_back(0x00);

  const size_t records = symbols_.size() + values_.size();
  const size_t symbol_offset = symbols_first_ ? HEADER_SIZE : HEADER_SIZE + items.size();

  Bytes out(HEADER_SIZE, 0);
  if (symbols_first_) {
    append(out, symbols_);
    append(out, values_);
    append(out, items);
  } else {
    append(out, items);
    append(out, symbols_);
    append(out, values_);
  }
  if (pad_to_ > 1) out.resize((out.size() + pad_to_ - 1) / pad_to_ * pad_to_, 0);

  const auto w16 = [](size_t v) { return static_cast<uint16_t>(v & 0xFFFF); };
  set_word(out, 0, magic_);
  const Bytes name = name8(name_);
  std::copy(name.begin(), name.end(), out.begin() + 2);
  set_word(out, 10, code_size_.value_or(tracked_code_size()));
  set_word(out, 12, data_size_.value_or(tracked_data_size()));
  set_word(out, 14, udata_size_.value_or(0));
  set_word(out, 16, value_offset_.value_or(w16(symbol_offset + symbols_.size())));
  set_word(out, 18, symbol_offset_.value_or(w16(symbol_offset)));
  set_word(out, 20, value_end_.value_or(w16(symbol_offset + records)));
  set_word(out, 22, module_length_.value_or(w16(out.size())));
  return out;
}

Bytes object_file(const std::vector<Module>& modules, const Bytes& trailing) {
  Bytes out;
  for (const Module& m : modules) append(out, m.build());
  append(out, trailing);
  return out;
}

}  // namespace objbuild
