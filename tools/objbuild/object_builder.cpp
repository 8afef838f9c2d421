// Operands, modules and object files, written through the object-format
// library's module writer; the builder adds raw bytes and header overrides.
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

// Hands the index back so that the check can stand inside the call that encodes the operand.
uint16_t checked_index(uint16_t n, const char* what) {
  if (!objfmt::fits_index(n)) misuse(what, n);
  return n;
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The array starts zeroed, so a shorter name is NUL-padded and bytes past the eighth are dropped.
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

// Low byte first: 0x1234 is appended as 34 12.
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

// The slot index is checked, while w may be any 16-bit value.
Bytes symbol_plus(uint16_t n, uint16_t w) {
  return objfmt::symbol_plus_operand(checked_index(n, "symbol slot index out of range"), w);
}

Bytes code(uint16_t off) { return objfmt::segment_operand(objfmt::Segment::kCode, off); }
Bytes data(uint16_t off) { return objfmt::segment_operand(objfmt::Segment::kData, off); }
Bytes udata(uint16_t off) { return objfmt::segment_operand(objfmt::Segment::kUdata, off); }

// The operator number tells a reader how many operands follow. A one-operand operator written with
// two would leave the second to be read as the next item, hence the split between expr and expr1.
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

Module::Module(std::string name) : name_(std::move(name)), writer_(name_) {}

// The writer reports a refused record or item by returning false. Stopping here with its message
// keeps a fixture from going on without the part that was refused.
void Module::check(bool written) const {
  if (written) return;
  std::fprintf(stderr, "objbuild: %s\n", writer_.error().c_str());
  std::abort();
}

// The count is read before the record is added, so the first record gets index 0 and the result
// can be passed straight to op::symbol or data_at.
uint16_t Module::symbol_record(uint8_t type, uint8_t flags, uint16_t value, uint16_t base, const Bytes& name) {
  const uint16_t index = symbol_count();
  check(writer_.add_symbol(objfmt::SymbolRecord{type, flags, value, base, name_field(name)}));
  return index;
}

uint16_t Module::global(const std::string& name, uint8_t type, uint16_t value, uint16_t base) {
  return symbol_record(type, GLOBAL, value, base, name8(name));
}

uint16_t Module::local(const std::string& name, uint8_t type, uint16_t value, uint16_t base) {
  return symbol_record(type, 0, value, base, name8(name));
}

// The size travels in the record's value field.
uint16_t Module::external(const std::string& name, uint16_t size) {
  return symbol_record(EXTERN, GLOBAL, size, 0, name8(name));
}

// Value records are numbered apart from symbol records, so both series start at 0; this index
// belongs with op::value.
uint16_t Module::value_record(uint8_t type, uint16_t value, uint16_t base, uint8_t flags) {
  const uint16_t index = value_count();
  check(writer_.add_value(objfmt::ValueRecord{type, flags, value, base}));
  return index;
}

// Like the item methods below, adds to the stream at once and returns the module, so the order of
// chained calls is the order of the items.
Module& Module::bytes(const Bytes& b) {
  check(writer_.literal(b.data(), b.size()));
  return *this;
}

Module& Module::word(const Bytes& operand) {
  check(writer_.word(operand));
  return *this;
}

Module& Module::byte(const Bytes& operand) {
  check(writer_.byte(operand));
  return *this;
}

Module& Module::branch(const Bytes& operand) {
  check(writer_.branch(operand));
  return *this;
}

Module& Module::relword(const Bytes& operand) {
  check(writer_.relative_word(operand));
  return *this;
}

Module& Module::entry(const Bytes& operand) {
  check(writer_.entry(operand));
  return *this;
}

Module& Module::call() {
  check(writer_.call());
  return *this;
}

Module& Module::gap(uint16_t count) {
  check(writer_.gap(count));
  return *this;
}

Module& Module::data_at(uint16_t symbol_index) {
  check(writer_.data_at(symbol_index));
  return *this;
}

Module& Module::to_code() {
  check(writer_.to_code());
  return *this;
}

Module& Module::to_data() {
  check(writer_.to_data());
  return *this;
}

Module& Module::filler() {
  check(writer_.filler());
  return *this;
}

// The writer does not see these bytes. What is kept is the length of its items so far, the point
// where build() splices them in; as that length grows with each item, the positions in raw_ stay
// in ascending order.
Module& Module::raw(const Bytes& b) {
  raw_.emplace_back(writer_.items().size(), b);
  return *this;
}

Module& Module::end(uint8_t item) {
  check(writer_.end(item));
  return *this;
}

// Held as an optional, so an explicit 0 is written as 0 and differs from a size that was not set.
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
// Kept aside until build() has laid the module out, then put over the computed field, as are the
// three offset overrides below.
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

// Reads the writer's current state, so the result can still grow as items are added.
uint16_t Module::tracked_code_size() const { return static_cast<uint16_t>(writer_.size(objfmt::Segment::kCode)); }
uint16_t Module::tracked_data_size() const { return static_cast<uint16_t>(writer_.size(objfmt::Segment::kData)); }

// Names come from the records in record order, so one longer than 8 characters comes back cut, and
// a name defined twice is listed twice.
std::vector<std::string> Module::defined_names() const {
  std::vector<std::string> names;
  for (const objfmt::SymbolRecord& r : writer_.symbols())
    if (r.defines_name()) names.emplace_back(objfmt::name_text(r.name));
  return names;
}

// Works on copies and leaves the writer as it is, so a module can be built, extended and built
// again.
Bytes Module::build() const {
  // The writer's items with the raw bytes spliced in where they were given.
  const Bytes& written = writer_.items();
  Bytes items;
  size_t from = 0;
  // Copies the written items up to each splice point, then the raw bytes. With raw bytes at 4, 4
  // and 9 it takes items 0..3, the first two raw pieces in the order given, items 4..8, then the
  // third.
  for (const auto& [at, bytes] : raw_) {
    items.insert(items.end(), written.begin() + static_cast<std::ptrdiff_t>(from),
                 written.begin() + static_cast<std::ptrdiff_t>(at));
    append(items, bytes);
    from = at;
  }
  // The items behind the last splice point, or the whole stream when there are no raw bytes.
  items.insert(items.end(), written.begin() + static_cast<std::ptrdiff_t>(from), written.end());
  // Added to the copy after the splicing, so raw bytes given last still come before the end item.
  if (!writer_.ended()) objfmt::put_code(items, objfmt::code::kEnd);

  // Sizes, magic and name must be in place before the layout, which writes them into the header.
  objfmt::ModuleHeader fields = writer_.header_fields();
  fields.magic = magic_;
  fields.name = name_field(name8(name_));
  fields.code_bytes = code_size_.value_or(tracked_code_size());
  fields.data_bytes = data_size_.value_or(tracked_data_size());
  fields.udata_bytes = udata_size_.value_or(0);
  Bytes out = objfmt::lay_out_module(fields, writer_.symbols(), writer_.values(), items, symbols_first_, pad_to_);

  // Offsets and length are not known until the module is laid out, so the finished header is read
  // back, the fields that were set are replaced and it is written over itself. Nothing else moves:
  // module_length(10) on a 60-byte module still yields 60 bytes.
  objfmt::ModuleHeader h = objfmt::decode_header(out.data());
  h.value_offset = value_offset_.value_or(h.value_offset);
  h.symbol_offset = symbol_offset_.value_or(h.symbol_offset);
  h.value_end = value_end_.value_or(h.value_end);
  h.module_length = module_length_.value_or(h.module_length);
  objfmt::encode_header(h, out.data());
  return out;
}

// Puts nothing between modules; any alignment comes from each module's own pad_to. With no modules
// the result is just the trailing bytes.
Bytes object_file(const std::vector<Module>& modules, const Bytes& trailing) {
  Bytes out;
  for (const Module& m : modules) append(out, m.build());
  append(out, trailing);
  return out;
}

}  // namespace objbuild
