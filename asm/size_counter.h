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

  void begin_statement() override {}
  void end_statement() override {}
  void literal(uint8_t) override { a_.advance(1); }
  void field(Field kind, const Expr&) override { a_.advance(field_size(kind)); }
  void fill(uint32_t count, const Value& v, int column) override;
  void reserve(uint32_t count) override { a_.advance(count, false); }
  void source_line(const SourceLine&) override {}
  void list_address() override {}
  void list_value(const Value&) override {}
  void set_title(const std::string&) override {}
  void set_subtitle(const std::string&) override {}
  void new_page() override {}

 private:
  Assembly& a_;
};

}  // namespace zlas
