// The object module the assembly makes, written through the object-format
// library's module writer: the one place where values become loader items.
//
// The assembler says where each byte goes (a place: code, data, or a common
// block, at an offset) and what it is (a literal, or a value the linker
// finishes); the writer follows the stream's position and puts in the
// segment switches and gaps the places need.
//
// A value the linker finishes must come out as the assembler computes it,
// in unsigned 16-bit arithmetic, although the linker divides, takes
// remainders and shifts right signed: x/2^k and x SHR k go out as the shift
// masked with 0FFFFh SHR k (x/256 as the high-byte operator), x MOD 2^k as
// an AND. Where no such form exists (a divisor that is no power of two, a
// count the linker would have to supply) the value is refused with a message
// that names the operator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "asm/expr.h"
#include "asm/source.h"
#include "objfmt/module_writer.h"

namespace zlas {

enum class Stream : uint8_t { Code, Data, Common, Udata };

struct Place {
  Stream stream = Stream::Code;
  uint16_t symbol = 0;  // Common: the block's symbol record
  uint16_t offset = 0;
};

// What a symbol record says about a name.
struct SymbolOut {
  std::string name;  // cut to 8 characters by the format
  uint8_t type = 0;  // objfmt::SymbolType: absolute, code, data, udata, weak; external; common
  uint16_t value = 0;
  Position declared;  // where a message about the record goes
};

// The record type of a public symbol with this value: absolute (weak when
// weak), code, data or udata; 0 when the value cannot be a public symbol's.
uint8_t public_symbol_type(const Value& v, bool weak);

class ObjectWriter {
 public:
  explicit ObjectWriter(const std::string& module_name);

  // Each returns false when the place lies behind the stream's position in
  // its segment: the format cannot move back.
  bool literal(const Place& at, uint8_t byte);
  // literal() where the byte continues the pending run of literal bytes in
  // its stream, below the stream's 64K: the byte joins the run and true
  // comes back. False, with nothing done, leaves the byte to literal().
  bool extend_literals(const Place& at, uint8_t byte) {
    if (pending_.empty() || at.offset != run_end_ || at.stream != stream_ ||
        (at.stream == Stream::Common && at.symbol != common_) || at.offset >= objfmt::kMaxFieldValue ||
        module_.failed())
      return false;
    pending_.push_back(byte);
    ++run_end_;
    if (!module_.has_room(pending_.size() + (pending_.size() + 15) / 16)) pending_.clear();
    return true;
  }
  bool word(const Place& at, const Value& v);         // a 16-bit field
  bool byte(const Place& at, const Value& v);         // an 8-bit field the linker finishes
  bool branch(const Place& at, const Value& target);  // a relative jump's displacement
  void entry(const Value& start);
  // A segment (Udata included) or common block reaches `end` with reserved
  // space the stream need not show.
  void reach(Stream stream, uint32_t end);

  void add_symbol(const SymbolOut& s);  // in record order
  void set_sizes(uint32_t code, uint32_t data, uint32_t udata);
  std::vector<uint8_t> build();

  // What the last calls could not write: a value with no unsigned form, or
  // the first limit of the format the module passed (that one once). The
  // assembler reports it at the statement that made it.
  std::optional<std::string> take_error();

 private:
  bool move_to(const Place& at);
  void flush_literals();
  bool operand(const Value& v, objfmt::Bytes& out);
  bool linker_operand(const LinkTree& t, objfmt::Bytes& out);
  bool unsigned_operand(Op op, const Value& a, uint16_t n, objfmt::Bytes& out);
  bool refuse(std::string message);
  uint32_t position() const { return module_.position() + static_cast<uint32_t>(pending_.size()); }

  objfmt::ModuleWriter module_;
  std::vector<uint8_t> pending_;
  uint32_t run_end_ = 0;  // while bytes are pending: the offset after them, position()
  Stream stream_ = Stream::Code;
  uint16_t common_ = 0;
  std::string refused_;  // a value with no form, until taken
  bool module_error_taken_ = false;
};

}  // namespace zlas
