// Where a pass puts what the statements make.
//
// Statements say what they make (literal bytes, fields whose value is an
// expression, filled or reserved space) and what the listing shows (the source line,
// the address, an EQU's value, titles); they never ask which pass runs.
// The first pass hands them to a SizeCounter, which only moves the location
// counter on; the second to an ObjectEmission, which evaluates the fields,
// writes them into the object module and fills in the listing. Either way
// each byte moves the location counter on by one, so both passes place
// every statement alike.
//
// Every statement is bracketed by begin_statement and end_statement;
// end_statement is the one place where a statement is finished.
#pragma once

#include <cstdint>
#include <string>

#include "asm/expr.h"
#include "asm/line_reader.h"

namespace zlas {

// The fields an expression can fill.
enum class Field : uint8_t {
  Byte,          // 8 bits, -256..255; the linker may finish it
  Word,          // 16 bits; the linker may finish it
  Displacement,  // an index register's displacement: a constant, -128..127
  Relative,      // a relative jump's displacement: target - (address of the byte + 1)
};

inline uint32_t field_size(Field f) { return f == Field::Word ? 2 : 1; }

class Emission {
 public:
  virtual ~Emission() = default;

  // A statement's bracket and the listing below do nothing unless an
  // emission has a use for them (the size counters of the first pass have
  // none).
  virtual void begin_statement() {}
  virtual void end_statement() {}

  // A byte whose value is known now.
  virtual void literal(uint8_t b) = 0;
  // A field that holds the value of `e`, an expression of the statement.
  virtual void field(Field kind, const Expr& e) = 0;
  // `count` bytes of value `v` (DS count,v); `column` is where v is written.
  virtual void fill(uint32_t count, const Value& v, int column) = 0;
  // `count` addresses that hold no bytes (DS count): space the module's
  // size counts but no item fills.
  virtual void reserve(uint32_t count) = 0;

  // The listing: a source line as it is read, the statement's address (the
  // first call for a line counts), a value shown in the address column.
  virtual void source_line(const SourceLine& /*line*/) {}
  virtual void list_address() {}
  virtual void list_value(const Value& /*v*/) {}
  virtual void set_title(const std::string& /*text*/) {}
  virtual void set_subtitle(const std::string& /*text*/) {}
  virtual void new_page() {}
};

}  // namespace zlas
