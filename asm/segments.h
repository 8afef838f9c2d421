// The segments a pass places bytes in, and the location counter.
//
// The fixed segments (code, data, uninitialised data, absolute code) come
// first, then the common blocks in the order they are first selected. Each
// has its location counter and the highest offset reached. A label or `$`
// is a place in the current segment; a byte placed in it becomes a place
// in the module's streams (code, data, or a common block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "asm/expr.h"
#include "asm/object_output.h"
#include "asm/origin.h"

namespace zlas {

constexpr uint32_t kSegmentLimit = 0x10000;

enum class SegmentKind : uint8_t { Code, Data, Udata, Absolute, Common };

struct Segment {
  SegmentKind kind;
  size_t symbol = 0;  // Common: the block's entry in the symbol table
  uint32_t pc = 0;    // next offset
  uint32_t size = 0;  // the highest offset reached
  bool overflow_reported = false;
};

class Segments {
 public:
  static constexpr size_t kCode = 0, kData = 1, kUdata = 2, kAbsolute = 3;
  static constexpr size_t kFirstCommon = 4;  // the common blocks from here on

  // The start of a pass: every fixed segment empty, code selected.
  void start_pass();

  Segment& current() { return segments_[current_]; }
  const Segment& current() const { return segments_[current_]; }
  size_t current_index() const { return current_; }
  const Segment& at(size_t index) const { return segments_[index]; }
  size_t count() const { return segments_.size(); }

  // Moves the location counter on by n (bytes: the space holds bytes, not
  // only addresses). True the first time the segment passes 64K.
  bool advance(uint32_t n, bool bytes);
  // Selects a fixed segment; true when that ends a .PHASE.
  bool select(size_t index);
  // Selects the common block of symbol-table entry `symbol`; each selection
  // starts at the block's beginning.
  void select_common(size_t symbol);
  // ORG before any segment is named: the source is written for fixed
  // addresses, so its code is absolute. True when that happened now.
  bool origin_selects_absolute();
  // ORG: the location counter moves to `offset`.
  void set_origin(uint16_t offset);

  // The location at offset `pc` of the current segment; a common block is
  // named by `block_reference` (its symbol reference in this pass).
  Value location_at(uint32_t pc, uint16_t block_reference) const;
  // Where a byte at the location counter goes: nullopt past 64K, in
  // uninitialised data, or below the absolute code's base (the caller
  // reports each). A common block is
  // named by its symbol record `block_record`.
  std::optional<Place> place(uint16_t block_record) const;
  // The common case of the above: `n` bytes at the location counter of
  // code, data or absolute code at or above its base, all below 64K. `at`
  // is where the first goes; false leaves the bytes to place().
  bool plain_place(uint32_t n, Place& at) const {
    const Segment& s = current();
    if (s.pc + n >= kSegmentLimit) return false;
    switch (s.kind) {
      case SegmentKind::Code: at = Place{Stream::Code, 0, static_cast<uint16_t>(s.pc)}; return true;
      case SegmentKind::Data: at = Place{Stream::Data, 0, static_cast<uint16_t>(s.pc)}; return true;
      case SegmentKind::Absolute:
        if (s.pc < absolute_.base) return false;
        at = Place{Stream::Code, 0, static_cast<uint16_t>(s.pc - absolute_.base)};
        return true;
      default: return false;
    }
  }
  // The location counter moves on over `n` bytes: advance(n, true) where
  // the segment cannot pass 64K (a plain place, or pc + n below 64K).
  void step_plain(uint32_t n) {
    Segment& s = current();
    if (s.kind == SegmentKind::Absolute) absolute_.note_bytes(s.pc);
    s.pc += n;
    if (s.pc > s.size) s.size = s.pc;
  }
  bool in_udata() const { return current().kind == SegmentKind::Udata; }
  // The module's stream the current segment fills, and where its location
  // counter lies in it (absolute code starts at its lowest byte).
  Stream stream() const;
  uint32_t module_offset() const;
  // Absolute code below the address the first pass began it at: the passes
  // disagree (the address of code offset 0 is fixed between them).
  bool below_absolute_base() const { return current().kind == SegmentKind::Absolute && current().pc < absolute_.base; }
  uint32_t absolute_base() const { return absolute_.base; }
  // The listing's mark of the current segment.
  char mark() const;

  // .PHASE and .DEPHASE.
  const std::optional<Phase>& phase() const { return phase_; }
  bool phased_here() const { return phase_ && phase_->segment == current_; }
  void start_phase(uint16_t origin) { phase_ = Phase{origin, current().pc, current_}; }
  void end_phase() { phase_.reset(); }

  // Between the passes: the address of code offset 0 in absolute code.
  void fix_absolute_base() { absolute_.base = absolute_.has_bytes() ? absolute_.lowest_byte : 0; }
  // Whether the module holds both absolute code and relocatable code.
  bool mixes_absolute_and_relocatable() const { return absolute_.has_bytes() && segments_[kCode].size != 0; }
  uint32_t code_size() const;

 private:
  std::vector<Segment> segments_;
  size_t current_ = 0;
  bool named_ = false;  // a segment directive was met
  AbsoluteCode absolute_;
  std::optional<Phase> phase_;
};

}  // namespace zlas
