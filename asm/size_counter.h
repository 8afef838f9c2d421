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

  void literal(uint8_t) override { a_.advance(1); }
  void field(Field kind, const Expr&) override { a_.advance(field_size(kind)); }
  void fill(uint32_t count, const Value& v, int column) override;
  void reserve(uint32_t count) override { a_.advance(count, false); }

 private:
  Assembly& a_;
};

}  // namespace zlas
