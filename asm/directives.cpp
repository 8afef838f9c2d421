// Directive spellings.
#include "asm/directives.h"

#include <array>
#include <string_view>

#include "asm/characters.h"
#include "asm/lexer.h"

namespace zlas {

namespace {

// Turns a directive word into its Directive through one constant table in which several spellings
// may share a value. The table's word index, the longest spelling and the length masks are all
// worked out from it at compile time, so a new spelling needs only a table row and a matching
// array count. Lookup rejects impossible lengths first, then goes by hash, and confirms the word
// itself before the table place is turned into a directive.
struct Spelling {
  std::string_view word;
  Directive directive;
};

// clang-format off
constexpr std::array<Spelling, 78> kSpellings{{
    {"CSEG", Directive::Cseg},
    {"DSEG", Directive::Dseg},
    {"USEG", Directive::Useg},
    {"BSS", Directive::Useg},
    {"ASEG", Directive::Aseg},
    {"COMMON", Directive::Common},
    {"ORG", Directive::Org},
    {"DB", Directive::Db},
    {"DEFB", Directive::Db},
    {"DEFM", Directive::Db},
    {"BYTE", Directive::Db},
    {"DC", Directive::Dc},
    {"DW", Directive::Dw},
    {"DEFW", Directive::Dw},
    {"WORD", Directive::Dw},
    {"DS", Directive::Ds},
    {"DEFS", Directive::Ds},
    {"EQU", Directive::Equ},
    {"SET", Directive::Set},
    {"DEFL", Directive::Set},
    {"ASET", Directive::Set},
    {"PUBLIC", Directive::Public},
    {"GLOBAL", Directive::Public},
    {"ENTRY", Directive::Public},
    {"WEAK", Directive::Weak},
    {"EXTRN", Directive::Extrn},
    {"EXTERNAL", Directive::Extrn},
    {"EXT", Directive::Extrn},
    {"NAME", Directive::Name},
    {"END", Directive::End},
    {"INCLUDE", Directive::Include},
    {"MACLIB", Directive::Maclib},
    {"IF", Directive::If},
    {"IFT", Directive::If},
    {"COND", Directive::If},
    {"IFE", Directive::Iff},
    {"IFF", Directive::Iff},
    {"IF1", Directive::If1},
    {"IF2", Directive::If2},
    {"IFDEF", Directive::Ifdef},
    {"IFNDEF", Directive::Ifndef},
    {"IFB", Directive::Ifb},
    {"IFNB", Directive::Ifnb},
    {"IFIDN", Directive::Ifidn},
    {"IFDIF", Directive::Ifdif},
    {"ELSE", Directive::Else},
    {"ENDIF", Directive::Endif},
    {"ENDC", Directive::Endif},
    {"MACRO", Directive::Macro},
    {"ENDM", Directive::Endm},
    {"LOCAL", Directive::Local},
    {"EXITM", Directive::Exitm},
    {"REPT", Directive::Rept},
    {"IRP", Directive::Irp},
    {"IRPC", Directive::Irpc},
    {".8080", Directive::Dialect8080},
    {".Z80", Directive::DialectZ80},
    {".RADIX", Directive::Radix},
    {"TITLE", Directive::Title},
    {"SUBTTL", Directive::Subttl},
    {"PAGE", Directive::Page},
    {"EJECT", Directive::Page},
    {".LIST", Directive::List},
    {".XLIST", Directive::Xlist},
    {".SFCOND", Directive::Sfcond},
    {".LFCOND", Directive::Lfcond},
    {".LALL", Directive::Lall},
    {".XALL", Directive::Lall},
    {".SALL", Directive::Sall},
    {".PRINTX", Directive::Printx},
    {".ERROR", Directive::UserError},
    {".REQUEST", Directive::Request},
    {".PHASE", Directive::Phase},
    {".DEPHASE", Directive::Dephase},
    {".COMMENT", Directive::Comment},
    {".CREF", Directive::Cref},
    {".XCREF", Directive::Cref},
    {".TFCOND", Directive::Tfcond},
}};
// clang-format on

constexpr size_t kLongest = [] {
  // Comes to 8 with the present table (EXTERNAL, .COMMENT); a longer spelling raises the bound
  // that find_directive applies by itself.
  size_t n = 0;
  for (const Spelling& s : kSpellings) n = s.word.size() > n ? s.word.size() : n;
  return n;
}();

// The index yields places in kSpellings, not directives, so the matching row has to be read
// afterwards.
constexpr auto kIndex = chars::WordIndex<256>::of(kSpellings, [](const Spelling& s) { return s.word; });

// For each directive, bit n set when one of its spellings has n characters.
constexpr auto kLengths = [] {
  // 256 entries cover every value of the uint8_t enum, so indexing by a Directive stays in range;
  // one with no spelling, such as None, keeps 0.
  std::array<uint32_t, 256> lengths{};
  // Aliases are merged by OR: DB sets bit 2 and DEFB, DEFM and BYTE set bit 4, so Db's mask is
  // 14h.
  for (const Spelling& s : kSpellings) lengths[static_cast<size_t>(s.directive)] |= uint32_t{1} << s.word.size();
  return lengths;
}();
// Shifting a 32-bit one by 32 or more is undefined, so each length must fit a bit of the mask.
static_assert(kLongest < 32);

}  // namespace

Directive find_directive(std::string_view word) { return find_directive(word, chars::name_hash(word)); }

// The hash must be chars::name_hash of this same word, since it selects the candidates; with
// another hash a valid spelling can be missed.
Directive find_directive(std::string_view word, uint32_t hash) {
  if (word.empty() || word.size() > kLongest) return Directive::None;
  // The spellings are written in upper case: only the word's letters need folding.
  const int k = kIndex.find(hash, [word](size_t place) { return equals_upper(word, kSpellings[place].word); });
  // The sign is tested before the cast, as a negative k means no match. For "defm" k is 9, whose
  // row gives Db.
  return k < 0 ? Directive::None : kSpellings[static_cast<size_t>(k)].directive;
}

uint32_t spelling_lengths(Directive d) { return kLengths[static_cast<size_t>(d)]; }

}  // namespace zlas
