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
// The reads of the statements kept before it stay in front of them, in
// statement order, for the second pass; a statement's reads not kept are
// dropped when the next begins.
class ReadTrace {
 public:
  struct Read {
    uint32_t symbol;
    PlainValue value;
  };

  void reserve(size_t reads) { reads_.reserve(reads); }
  // A statement begins, with `symbols` in the table.
  void clear(size_t symbols) {
    reads_.resize(kept_);
    spoiled_ = false;
    symbols_before_ = symbols;
  }
  size_t symbols_before() const { return symbols_before_; }
  void read(uint32_t index, const Symbol& s);
  void spoil() { spoiled_ = true; }
  bool spoiled() const { return spoiled_; }
  // How many reads the statement in hand made.
  size_t count() const { return reads_.size() - kept_; }
  // Its reads are kept, after those kept before.
  void keep() { kept_ = reads_.size(); }
  // Read `i` of those kept, in the order they were made.
  const Read& kept(size_t i) const { return reads_[i]; }

 private:
  std::vector<Read> reads_;  // those kept, then the statement's
  size_t kept_ = 0;
  bool spoiled_ = false;
  size_t symbols_before_ = 0;
};

class SettledLines {
 public:
  // Before the first pass: `lines` lines in the main source.
  void start(size_t lines);

  // What the first pass's statements read, cleared as each begins.
  ReadTrace& trace() { return trace_; }
  // The first pass: the statement in hand, line `line` of the main source,
  // was read and carried out with no message; trace() is what its
  // expressions read; the next line of the text starts `step` characters
  // after this one's start.
  void note(Assembly& a, int line, size_t step);

  // The second pass, at line `line` of the main source in the state the
  // caller has checked: true when the line's outcome is taken.
  bool take(Assembly& a, int line);

  // The second pass, at line `line` of the main source in the state the
  // caller has checked, with room for `most` lines: the lines from `line`
  // on that take() would take, one after the other, while the first pass
  // noted where each one's next line starts; taken, as take() takes them.
  // Gives how many, and in `characters` how far the text after them starts
  // from `line`'s start. Where take() would refuse a line, it is passed as
  // take() passes it (and take() refuses it again).
  size_t take_run(Assembly& a, int line, size_t most, size_t& characters);

 private:
  // A definition settled, in 8 bytes: a million lines may hold as many. A
  // line that read more names than `reads` holds is not noted. Where the
  // name was declared is not kept: the symbol itself still says so when
  // the line is taken, since nothing else declares it at this line.
  struct Equ {
    uint32_t symbol;  // the name defined, by its index in the table
    uint16_t offset;  // and its value
    uint8_t reads;    // the next as many of the reads kept
    // The value's base (absolute or one of the three segments) in the low
    // two bits; above them the mode it was read in, as mode_of() gives it.
    uint8_t base_and_mode;
  };
  static_assert(sizeof(Equ) == 8);

  // A line in a byte: its outcome in the low two bits, and above them
  // where the line after a noted line starts, in characters from its
  // start, when no more than kMaxStep (0 otherwise). An open line is 0.
  enum class Outcome : uint8_t { Open, Empty, Equ };
  static constexpr size_t kMaxStep = 63;
  static uint8_t line_byte(Outcome outcome, size_t step) {
    return static_cast<uint8_t>(static_cast<uint8_t>(outcome) | (step <= kMaxStep ? step << 2 : 0));
  }
  static Outcome outcome_of(uint8_t line) { return static_cast<Outcome>(line & 3); }
  static size_t step_of(uint8_t line) { return line >> 2; }
  void pass_to(size_t at);
  // The dialect in bit 2 and the radix (2 to 16) from bit 3: what an Equ
  // holds above its base.
  static uint8_t mode_of(const Assembly& a);
  bool take_next(Assembly& a, size_t at, uint8_t mode);

  std::vector<uint8_t> lines_;  // by line; each Equ the next of equs_
  std::vector<Equ> equs_;       // in line order
  ReadTrace trace_;
  size_t noted_ = 0;      // the first pass's lines before this are past
  size_t next_line_ = 0;  // the second pass's place in the lines,
  size_t next_equ_ = 0;   // in equs_
  size_t next_read_ = 0;  // and in the reads kept
};

}  // namespace zlas
