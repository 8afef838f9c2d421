// The family of a source: which of the conventions that conflict between
// the assemblers of the CP/M era its text follows.
//
// - System: the 8080 system assemblers and their macro assembler. Absolute
//   code placed by ORG, no segments or linkage. `!` separates statements
//   even after a `;` comment, and `$` inside a name or number is ignored.
// - Relocating: the relocating macro assemblers (segments, PUBLIC, EXTRN,
//   the dialect lines .Z80/.8080). `$` is a name character and a comment
//   runs to the end of the line. A source that shows neither structure is
//   read this way too.
// - Zilog: Z80 mnemonics from the first line (--z80) without the relocating
//   structure: also `$1B` and `%1010` numbers and `\r`-style escapes in
//   character constants and strings.
//
// The text tells the family (`detect_family`); --style names it instead.
// `classic_line` then reads one line of text by the conventions of its
// family and of CP/M text files (bit 7 cleared outside strings, control
// bytes in comments ignored).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asm/isa.h"
#include "asm/source.h"

namespace zlas {

enum class SourceFamily : uint8_t { Relocating, System, Zilog };

// The family the main source's text shows, starting in `dialect`.
SourceFamily detect_family(std::string_view text, Dialect dialect);

// The family an option names ("system", "relocating", "zilog"); false for
// another word.
bool family_named(std::string_view word, SourceFamily& family);

struct TextFault {
  int column;  // 1-based, in the line as written
  std::string message;
};

// The kinds of byte (TextBytes) a family reads otherwise than as written:
// control bytes and bit 7 in every family, the Zilog family's $ and %
// numbers and \ escapes, the system family's comments and the $ in its
// names. A line that holds none is read as written.
constexpr uint8_t read_otherwise(SourceFamily family) {
  switch (family) {
    case SourceFamily::Relocating: return kControlBytes | kHighBytes;
    case SourceFamily::System: return kControlBytes | kHighBytes | kDollars | kSemicolons;
    case SourceFamily::Zilog: return kControlBytes | kHighBytes | kDollars | kPercents | kBackslashes;
  }
  return 0xFF;
}

// The line as the family reads it: the line itself when the family reads
// it as written, else the text made in `out`, which keeps its storage from
// line to line. Comments of the system family end at a `!` and become
// blanks, so columns before the first `$` removed stay those of the line
// as written; a control byte outside strings and comments is a fault and a
// blank.
std::string_view read_classic_line(std::string_view line, SourceFamily family, std::vector<TextFault>& faults,
                                   std::string& out);
// The same for a line of a file that holds `file_holds` (SourceFile::holds):
// where the file holds none of the bytes the family reads otherwise, its
// lines are taken as written without a look at them.
inline std::string_view classic_line(std::string_view line, SourceFamily family, uint8_t file_holds,
                                     std::vector<TextFault>& faults, std::string& out) {
  return (file_holds & read_otherwise(family)) == 0 ? line : read_classic_line(line, family, faults, out);
}

}  // namespace zlas
