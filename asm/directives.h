// The directives: what the assembler can do (a syntax's directive table
// maps its words onto these), the standard syntax's spellings (aliases
// included), and which of them steer conditional assembly and blocks.
#pragma once

#include <cstdint>
#include <string_view>

namespace zlas {

// clang-format off
enum class Directive : uint8_t {
  None,
  // segments and placement
  Cseg, Dseg, Useg, Aseg, Common, Org,
  // data
  Db, Dc, Dw, Ds,
  // symbols and the module
  Equ, Set, Public, Weak, Extrn, Name, End, Include, Maclib,
  // conditionals
  If, Iff, If1, If2, Ifdef, Ifndef, Ifb, Ifnb, Ifidn, Ifdif, Else, Endif,
  // macros and repeat blocks
  Macro, Endm, Local, Exitm, Rept, Irp, Irpc,
  // dialect, numbers, listing, messages
  Dialect8080, DialectZ80, Radix, Title, Subttl, Page, List, Xlist, Sfcond, Lfcond, Lall, Sall,
  Printx, UserError, Request,
  // fixed addresses, comment blocks, listing controls with no listing to steer
  Phase, Dephase, Comment, Cref, Tfcond,
};
// clang-format on

// The directive a word spells in the standard syntax, letter case aside,
// or None.
Directive find_directive(std::string_view word);
// The same for a word whose hash the lexer took (chars::name_hash).
Directive find_directive(std::string_view word, uint32_t hash);

// The lengths of the directive's spellings: bit n set when one has n
// characters (none has 32 or more), so that a word of another length is
// known to spell something else without a lookup.
uint32_t spelling_lengths(Directive d);

inline bool is_conditional(Directive d) { return d >= Directive::If && d <= Directive::Endif; }
inline bool is_block(Directive d) { return d >= Directive::Macro && d <= Directive::Irpc; }

}  // namespace zlas
