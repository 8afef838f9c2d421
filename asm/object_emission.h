// The second pass's emission: every field evaluated and written, with its
// place (segment and offset), into the object module; every line, address
// and field into the listing when one is made.
#pragma once

#include <optional>

#include "asm/assembly.h"
#include "asm/emission.h"
#include "asm/listing.h"
#include "asm/object_output.h"

namespace zlas {

class ObjectEmission final : public Emission {
 public:
  // `listing` is null when none is made.
  ObjectEmission(Assembly& a, ObjectWriter& writer, Listing* listing) : a_(a), writer_(writer), listing_(listing) {}

  void begin_statement() override { udata_reported_ = phase_reported_ = false; }
  void end_statement() override;
  void literal(uint8_t b) override;
  void field(Field kind, const Expr& e) override;
  void fill(uint32_t count, const Value& v, int column) override;
  void reserve(uint32_t count) override { advance(count, false); }
  void source_line(const SourceLine& line) override;
  void list_address() override;
  void list_value(const Value& v) override;
  void set_title(const std::string& text) override;
  void set_subtitle(const std::string& text) override;
  void new_page() override;

 private:
  void byte(const Value& v, int column);
  void check_byte(const Value& v, int column);
  void word(const Value& v);
  void displacement(const Value& v, int column);
  void relative(const Value& target, int column);
  // Where the byte at the location counter goes in the module; nullopt
  // where it cannot go (reported).
  std::optional<Place> place();
  void placed(bool written);
  // A byte that continues the writer's run of literal bytes: written, the
  // location counter moved on, true; false when nothing is done.
  bool continue_run(uint8_t b);
  // The location counter moves on; the module is told how far the segment
  // now reaches.
  void advance(uint32_t n, bool bytes = true);

  Assembly& a_;
  ObjectWriter& writer_;
  Listing* listing_;
  bool udata_reported_ = false;  // this statement was told that udata holds no bytes
  bool phase_reported_ = false;  // this statement was told that its absolute code lies below the first pass's
};

}  // namespace zlas
