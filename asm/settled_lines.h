// Lines whose outcome the first pass settled for good, so that the second
// pass takes that outcome instead of reading them again.
//
// The first pass notes, for each line of the main source read at the top
// level as a single statement, in a true conditional, outside any body
// being collected and any .COMMENT block, and with no message about it:
//   - an empty statement: a blank line or a comment (in radix 10);
//   - `name EQU value` whose value is known and plain (a number or an offset
//     into one of the module's segments), read from numbers and from names
//     that held such values (no `$`, no external, no common block), with
//     the symbols it read and the values they held.
// The second pass, meeting such a line with no listing made, in the same
// state (a true conditional, no body being collected, no .COMMENT block,
// the same radix and dialect), takes it as settled when reading it again
// could only do what the first pass did: every name the value read holds
// the value it held then (so the value is the same), and the name defined
// is still the first pass's label of that value, not yet defined in this
// pass (so no phase error, no second definition). Then all that reading the line again would change is
// the statement's position and, for an EQU, the name's definition by this
// pass at this line: that is what taking it does. Any other line, or one
// whose state differs, is read again as every line is.
#pragma once

#include <cstdint>
#include <vector>

#include "asm/expr.h"
#include "asm/source.h"
#include "asm/symbol_table.h"

namespace zlas {

class Assembly;

// A value known, absolute or an offset in one of the module's segments,
// naming no symbol record and holding no tree: what a settled line may
// read or give.
struct PlainValue {
  uint16_t offset = 0;
  Base base = Base::Absolute;
};

// What the first pass's evaluation of one statement read: each symbol with
// its value, or, where it read anything else (`$`, an external, a name of
// no value yet), spoiled. A statement whose reads are not spoiled entered
// no symbol but the one it defines (a name read first is of no value yet).
class ReadTrace {
 public:
  // A statement begins, with `symbols` in the table.
  void clear(size_t symbols) {
    reads_.clear();
    spoiled_ = false;
    symbols_before_ = symbols;
  }
  size_t symbols_before() const { return symbols_before_; }
  void read(uint32_t index, const Symbol& s);
  void spoil() { spoiled_ = true; }
  bool spoiled() const { return spoiled_; }

  struct Read {
    uint32_t symbol;
    PlainValue value;
  };
  const std::vector<Read>& reads() const { return reads_; }

 private:
  std::vector<Read> reads_;
  bool spoiled_ = false;
  size_t symbols_before_ = 0;
};

class SettledLines {
 public:
  // Before the first pass: `lines` lines in the main source.
  void start(size_t lines);

  // The first pass: the statement in hand, line `line` of the main source,
  // was read and carried out with no message; `trace` is what its
  // expressions read.
  void note(Assembly& a, int line, const ReadTrace& trace);

  // The second pass, at line `line` of the main source in the state the
  // caller has checked: true when the line's outcome is taken.
  bool take(Assembly& a, int line);

 private:
  // A definition settled, in 8 bytes: a million lines may hold as many. A
  // line that read more names than `reads` holds is not noted. Where the
  // name was declared is not kept: the symbol itself still says so when
  // the line is taken, since nothing else declares it at this line.
  struct Equ {
    uint32_t symbol;   // the name defined, by its index in the table
    uint16_t offset;   // and its value
    uint8_t reads;     // the next as many of reads_
    uint8_t base : 2;  // the value's base: absolute or one of the three segments
    uint8_t dialect : 1;
    uint8_t radix : 5;  // 2 to 16
  };
  static_assert(sizeof(Equ) == 8);

  enum class Outcome : uint8_t { Open, Empty, Equ };
  std::vector<Outcome> outcome_;  // by line; each Equ the next of equs_
  std::vector<Equ> equs_;         // in line order
  std::vector<ReadTrace::Read> reads_;
  size_t noted_ = 0;      // the first pass's lines before this are past
  size_t next_line_ = 0;  // the second pass's place in the lines,
  size_t next_equ_ = 0;   // in equs_
  size_t next_read_ = 0;  // and in reads_
};

}  // namespace zlas
