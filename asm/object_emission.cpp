// Bytes and fields into the object module and the listing.
#include "asm/object_emission.h"

#include <cstdio>

#include <string>
#include "asm/field_rules.h"

namespace zlas {

std::optional<Place> ObjectEmission::place() {
  const Segment& s = a_.segments.current();
  const auto p = a_.segments.place(s.kind == SegmentKind::Common ? a_.symbols.reference(s.symbol) : 0);
  if (p) return p;
  if (a_.segments.in_udata() && !udata_reported_) {
    a_.statement_error("the uninitialised-data segment holds no bytes: only DS belongs there");
    udata_reported_ = true;
  }
  if (a_.segments.below_absolute_base() && !phase_reported_) {
    a_.statement_error("phase error: absolute code at " + hex4(a_.segments.current().pc) +
                       ", but the first pass began it at " + hex4(a_.segments.absolute_base()));
    phase_reported_ = true;
  }
  return p;
}

// What the object writer could not write for the statement is reported at
// it: a limit of the format, or a value with no form.
void ObjectEmission::end_statement() {
  if (const auto e = writer_.take_error()) a_.statement_error(*e);
}

void ObjectEmission::advance(uint32_t n, bool bytes) {
  a_.advance(n, bytes);
  if (n > 0 && !a_.segments.current().overflow_reported)
    writer_.reach(a_.segments.stream(), a_.segments.module_offset());
}

// Absolute and relocatable code share the module's one code segment; a
// module that holds both is refused as a whole after the pass, and the
// bytes of one placed over the other are no fault of their own.
void ObjectEmission::placed(bool written) {
  if (!written && !a_.mixes_code_kinds)
    a_.statement_error("bytes placed behind bytes already written (ORG moved back)");
}

// Most bytes follow the one before in the same segment, with nothing to
// check: they join the writer's pending run of literal bytes. The segment's
// reach needs no telling then: the run reaches as far when it goes out.
bool ObjectEmission::continue_run(uint8_t b) {
  Place at;
  if (!a_.segments.plain_place(1, at) || !writer_.extend_literals(at, b)) return false;
  a_.segments.step_plain(1);
  return true;
}

void ObjectEmission::literal(uint8_t b) {
  list_address();
  const bool joined = continue_run(b);
  if (!joined)
    if (const auto p = place()) placed(writer_.literal(*p, b));
  if (listing_) listing_->field(b, 1, ' ');
  if (!joined) advance(1);
}

void ObjectEmission::field(Field kind, const Expr& e) {
  const Value v = evaluate(e, a_);
  switch (kind) {
    case Field::Byte: return byte(v, e.column);
    case Field::Word: return word(v);
    case Field::Displacement: return displacement(v, e.column);
    case Field::Relative: return relative(v, e.column);
  }
}

void ObjectEmission::fill(uint32_t count, const Value& v, int column) {
  for (uint32_t i = 0; i < count; ++i) {
    byte(v, column);
    if (a_.segments.current().pc >= kSegmentLimit) break;
  }
}

void ObjectEmission::word(const Value& v) {
  list_address();
  Place at;
  if (v.base == Base::Absolute && a_.segments.plain_place(2, at) &&
      writer_.extend_literals(at, static_cast<uint8_t>(v.offset & 0xFF))) {
    const auto high = static_cast<uint8_t>(v.offset >> 8);
    const Place next{at.stream, at.symbol, static_cast<uint16_t>(at.offset + 1)};
    const bool run = writer_.extend_literals(next, high);
    if (!run) placed(writer_.literal(next, high));
    if (listing_) listing_->field(v.offset, 2, a_.symbols.mark_of(v));
    if (run)
      a_.segments.step_plain(2);
    else
      advance(2);
    return;
  }
  if (const auto p = place()) placed(writer_.word(*p, v));
  if (listing_) listing_->field(v.offset, 2, a_.symbols.mark_of(v));
  advance(2);
}

namespace {

std::string hex_byte(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02XH", v & 0xFF);
  return text;
}

}  // namespace

// A byte field takes a number from -256 to 255, with a warning below -128.
// An address of this module (code, data, uninitialised data, a common
// block) is meant through LOW or HIGH or a mask; written plainly, the linker
// keeps its low byte, as classic relocating assemblers did, and a warning
// says so. An external, or a value the linker computes from one, goes in as
// it is: externals are as often numbers another module defines (a count, a
// port) as addresses, and nothing here can tell.
void ObjectEmission::check_byte(const Value& v, int column) {
  if (v.is_absolute()) {
    if (const auto fault = byte_fault(v))
      a_.error_at(column, *fault);
    else if (v.offset >= 0xFF00 && v.offset < 0xFF80)
      a_.diag.warning(a_.stmt.column(column), "value " + std::to_string(static_cast<int16_t>(v.offset)) +
                                                  " does not fit in a byte: its low byte " + hex_byte(v.offset) +
                                                  " is used");
    return;
  }
  const bool address = v.segment_relative() || (v.base == Base::Symbol && !a_.external_record(v.symbol));
  if (v.known && address)
    a_.diag.warning(a_.stmt.column(column), "an address does not fit in a byte: its low byte is used (LOW says so)");
}

void ObjectEmission::byte(const Value& v, int column) {
  check_byte(v, column);
  list_address();
  const bool joined = v.base == Base::Absolute && continue_run(static_cast<uint8_t>(v.offset & 0xFF));
  if (!joined)
    if (const auto p = place()) placed(writer_.byte(*p, v));
  if (listing_) listing_->field(static_cast<uint16_t>(v.offset & 0xFF), 1, a_.symbols.mark_of(v));
  if (!joined) advance(1);
}

void ObjectEmission::displacement(const Value& v, int column) {
  if (const auto fault = displacement_fault(v)) a_.error_at(column, *fault);
  literal(v.is_absolute() ? static_cast<uint8_t>(v.offset & 0xFF) : 0);
}

void ObjectEmission::relative(const Value& target, int column) {
  const RelativeJump j = relative_jump(target, a_.current_location());
  if (j.known) {
    if (j.fault) a_.error_at(column, *j.fault);
    return literal(j.displacement);
  }
  list_address();
  if (const auto p = place()) placed(writer_.branch(*p, target));
  if (listing_) listing_->field(0, 1, a_.symbols.mark_of(target));
  advance(1);
}

void ObjectEmission::source_line(const SourceLine& line) {
  if (listing_) listing_->line(line.at.line, line.expanded, line.text);
}

void ObjectEmission::list_address() {
  if (listing_) listing_->location(static_cast<uint16_t>(a_.segments.current().pc), a_.segments.mark());
}

void ObjectEmission::list_value(const Value& v) {
  if (listing_) listing_->location(v.offset, a_.symbols.mark_of(v));
}

void ObjectEmission::set_title(const std::string& text) {
  if (listing_) listing_->set_title(text);
}

void ObjectEmission::set_subtitle(const std::string& text) {
  if (listing_) listing_->set_subtitle(text);
}

void ObjectEmission::new_page() {
  if (listing_) listing_->new_page();
}

}  // namespace zlas
