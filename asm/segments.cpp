// Segments, the location counter and the places of bytes.
#include "asm/segments.h"

#include <algorithm>

namespace zlas {

// Tracks how far each segment has been filled, and turns the location counter into a Value for
// expressions or a Place for the object writer. start_pass() must come before anything else, since
// the current segment is an index into the list it builds. It forgets the lowest absolute byte but
// keeps the absolute base, which fix_absolute_base() sets between passes and which place(),
// module_offset() and code_size() subtract.
void Segments::start_pass() {
  // The order must match kCode, kData, kUdata and kAbsolute; common blocks are appended again as
  // the pass selects them.
  segments_.assign({Segment{SegmentKind::Code}, Segment{SegmentKind::Data}, Segment{SegmentKind::Udata},
                    Segment{SegmentKind::Absolute}});
  current_ = kCode;
  named_ = false;
  absolute_.lowest_byte = AbsoluteCode::kNone;
  phase_.reset();
}

bool Segments::advance(uint32_t n, bool bytes) {
  Segment& s = current();
  // Noted before the counter moves, so the address is that of the first byte; reserved space and
  // empty runs do not count.
  if (s.kind == SegmentKind::Absolute && bytes && n > 0) absolute_.note_bytes(s.pc);
  s.pc += n;
  s.size = std::max(s.size, s.pc);
  // Past the top of memory; a relocatable segment meets the module's 65,535
  // bytes first, which the object writer refuses.
  if (s.kind != SegmentKind::Absolute || s.pc <= kSegmentLimit || s.overflow_reported) return false;
  s.overflow_reported = true;
  return true;
}

bool Segments::select(size_t index) {
  // Compared before current_ changes: selecting the same segment again keeps the .PHASE.
  const bool ends_phase = phase_ && index != current_;
  if (ends_phase) phase_.reset();
  current_ = index;
  named_ = true;
  return ends_phase;
}

void Segments::select_common(size_t symbol) {
  named_ = true;
  for (size_t i = kFirstCommon; i < segments_.size(); ++i) {
    if (segments_[i].symbol == symbol) {
      current_ = i;
      // Only the counter restarts; size keeps the longest extent, so 10 bytes and then 4 leave 10.
      segments_[i].pc = 0;
      return;
    }
  }
  // May move the list in memory: a reference from current() does not survive this call.
  segments_.push_back(Segment{SegmentKind::Common, symbol});
  current_ = segments_.size() - 1;
}

bool Segments::origin_selects_absolute() {
  if (named_ || current_ != kCode || segments_[kCode].size != 0) return false;
  // A source that sets its origin before naming a segment is written for
  // fixed addresses, as every source of the 8080 system assemblers is.
  current_ = kAbsolute;
  named_ = true;
  return true;
}

void Segments::set_origin(uint16_t offset) {
  Segment& s = current();
  s.pc = offset;
  // Moving back never shrinks the segment, and moving forward counts the gap as reached.
  s.size = std::max(s.size, s.pc);
}

Value Segments::location_at(uint32_t pc, uint16_t block_reference) const {
  // With origin 8000h and .PHASE met at 100h, pc 105h gives 8005h.
  if (phased_here()) return Value::absolute(phase_->address(pc));
  Value v;
  v.offset = static_cast<uint16_t>(pc);
  switch (current().kind) {
    case SegmentKind::Absolute: break;
    case SegmentKind::Code: v.base = Base::Code; break;
    case SegmentKind::Data: v.base = Base::Data; break;
    case SegmentKind::Udata: v.base = Base::Udata; break;
    case SegmentKind::Common: {
      v.base = Base::Symbol;
      v.symbol = block_reference;
      break;
    }
  }
  return v;
}

std::optional<Place> Segments::place(uint16_t block_record) const {
  const Segment& s = current();
  // Tested first, so the casts to 16 bits below lose nothing.
  if (s.pc >= kSegmentLimit) return std::nullopt;
  switch (s.kind) {
    case SegmentKind::Code: return Place{Stream::Code, 0, static_cast<uint16_t>(s.pc)};
    case SegmentKind::Data: return Place{Stream::Data, 0, static_cast<uint16_t>(s.pc)};
    case SegmentKind::Absolute:
      if (s.pc < absolute_.base) return std::nullopt;
      return Place{Stream::Code, 0, static_cast<uint16_t>(s.pc - absolute_.base)};
    case SegmentKind::Common: return Place{Stream::Common, block_record, static_cast<uint16_t>(s.pc)};
    case SegmentKind::Udata: return std::nullopt;
  }
  return std::nullopt;
}

Stream Segments::stream() const {
  switch (current().kind) {
    case SegmentKind::Data: return Stream::Data;
    case SegmentKind::Udata: return Stream::Udata;
    case SegmentKind::Common: return Stream::Common;
    default: return Stream::Code;
  }
}

uint32_t Segments::module_offset() const {
  const Segment& s = current();
  if (s.kind != SegmentKind::Absolute) return s.pc;
  // Below the base this gives 0 instead of wrapping round.
  return s.pc - std::min(s.pc, absolute_.base);
}

char Segments::mark() const {
  switch (current().kind) {
    case SegmentKind::Code: return '\'';
    case SegmentKind::Data: return '"';
    case SegmentKind::Udata: return '_';
    case SegmentKind::Absolute: return ' ';
    case SegmentKind::Common: return '!';
  }
  return ' ';
}

uint32_t Segments::code_size() const {
  if (!absolute_.has_bytes()) return segments_[kCode].size;
  // With base 100h and highest offset 180h the size is 80h, trailing reserved space included.
  return absolute_.code_size(segments_[kAbsolute].size);
}

}  // namespace zlas
