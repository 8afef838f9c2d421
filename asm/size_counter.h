// The first pass's emission: sizes only. Every byte and field moves the
// location counter on by its size; no expression is evaluated and nothing
// is listed.
#pragma once

#include "asm/assembly.h"
#include "asm/emission.h"

namespace zlas {

class SizeCounter final : public Emission {
 public:
  explicit SizeCounter(Assembly& a) : a_(a) {}

  void literal(uint8_t) override { bytes(1); }
  void field(Field kind, const Expr&) override { bytes(field_size(kind)); }
  void fill(uint32_t count, const Value& v, int column) override;
  void reserve(uint32_t count) override { a_.advance(count, false); }

 private:
  // Well below 64K, where nothing can be reported, the counter moves on
  // directly.
  void bytes(uint32_t n) {
    if (a_.segments.current().pc + n < kSegmentLimit)
      a_.segments.step_plain(n);
    else
      a_.advance(n);
  }
  Assembly& a_;
};

}  // namespace zlas
