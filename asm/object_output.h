// The object module the assembly makes, written through the object-format
// builder: the one place where values become loader items.
//
// The assembler says where each byte goes (a place: code, data, or a common
// block, at an offset) and what it is (a literal, or a value the linker
// finishes); the writer follows the stream's position and puts in the
// segment switches and gaps the places need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asm/expr.h"

namespace objbuild {
class Module;
}

namespace zlas {

enum class Stream : uint8_t { Code, Data, Common };

struct Place {
  Stream stream = Stream::Code;
  uint16_t symbol = 0;  // Common: the block's symbol record
  uint16_t offset = 0;
};

// What a symbol record says about a name.
struct SymbolOut {
  std::string name;  // cut to 8 characters by the format
  uint8_t type = 0;  // 1 absolute, 2 code, 3 data, 4 common, 7 external, 8 weak, 9 udata
  uint16_t value = 0;
};

// The record type of a public symbol with this value: 1 (8 when weak), 2,
// 3 or 9; 0 when the value cannot be a public symbol's.
uint8_t public_symbol_type(const Value& v, bool weak);

class ObjectWriter {
 public:
  explicit ObjectWriter(const std::string& module_name);
  ~ObjectWriter();

  // Each returns false when the place lies behind the stream's position in
  // its segment: the format cannot move back.
  bool literal(const Place& at, uint8_t byte);
  bool word(const Place& at, const Value& v);         // a 16-bit field
  bool byte(const Place& at, const Value& v);         // an 8-bit field the linker finishes
  bool branch(const Place& at, const Value& target);  // a relative jump's displacement
  void entry(const Value& start);

  void add_symbol(const SymbolOut& s);  // in record order
  void set_sizes(uint16_t code, uint16_t data, uint16_t udata);
  std::vector<uint8_t> build();

 private:
  bool move_to(const Place& at);
  void flush_literals();

  std::unique_ptr<objbuild::Module> module_;
  std::vector<uint8_t> pending_;
  Stream stream_ = Stream::Code;
  uint16_t common_ = 0;
  uint32_t position_[3] = {0, 0, 0};  // next offset in code, data and the current common block
};

}  // namespace zlas
