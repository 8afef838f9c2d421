// The character classes of source text, from one table: the reader asks
// the table, never the C library's locale, so a byte's class costs one
// load. Letters are ASCII only; a byte with bit 7 set is no letter.
//
// A name's hash is taken over its upper-case spelling, so every spelling
// of a name hashes alike; the lexer computes it once, as it reads the
// name, and the symbol table and the word tables look names up by it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zlas {

namespace chars {

enum : uint8_t {
  kLetter = 1,     // A-Z a-z
  kDigit = 2,      // 0-9
  kNameStart = 4,  // a letter or _ ? @ . $
  kNameChar = 8,   // a name's start or a digit
  kBlank = 16,     // space, tab, form feed, vertical tab, CR, LF
  kHexDigit = 32,  // 0-9 A-F a-f
};

constexpr std::array<uint8_t, 256> make_classes() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    uint8_t k = 0;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (letter) k |= kLetter;
    if (digit) k |= kDigit;
    if (letter || c == '_' || c == '?' || c == '@' || c == '.' || c == '$') k |= kNameStart | kNameChar;
    if (digit) k |= kNameChar;
    if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n') k |= kBlank;
    if (digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) k |= kHexDigit;
    t[static_cast<size_t>(c)] = k;
  }
  return t;
}

constexpr std::array<char, 256> make_upper() {
  std::array<char, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return t;
}

inline constexpr std::array<uint8_t, 256> kClasses = make_classes();
inline constexpr std::array<char, 256> kUpper = make_upper();

// What a character begins in a statement, the one question the lexer's
// main loop asks of each character outside a token.
enum class Start : uint8_t {
  Punct,    // any character the others leave: one of the punctuation
  Blank,    // space between tokens
  Number,   // a digit
  Name,     // a name's first character
  String,   // ' or "
  Comment,  // ; ends the statement's tokens
};

constexpr std::array<Start, 256> make_starts() {
  std::array<Start, 256> t{};
  for (size_t c = 0; c < 256; ++c) {
    const uint8_t k = kClasses[c];
    t[c] = (k & kBlank)            ? Start::Blank
           : (k & kDigit)          ? Start::Number
           : (k & kNameStart)      ? Start::Name
           : c == '\'' || c == '"' ? Start::String
           : c == ';'              ? Start::Comment
                                   : Start::Punct;
  }
  return t;
}

inline constexpr std::array<Start, 256> kStarts = make_starts();

constexpr Start starts(char c) { return kStarts[static_cast<unsigned char>(c)]; }

// A name's character as its hash takes it (upper case), or 0 for a
// character that ends the name.
constexpr std::array<char, 256> make_name_folds() {
  std::array<char, 256> t{};
  for (size_t c = 0; c < 256; ++c) t[c] = (kClasses[c] & kNameChar) ? kUpper[c] : 0;
  return t;
}

inline constexpr std::array<char, 256> kNameFolds = make_name_folds();

constexpr char name_fold(char c) { return kNameFolds[static_cast<unsigned char>(c)]; }

constexpr bool has(char c, uint8_t classes) { return (kClasses[static_cast<unsigned char>(c)] & classes) != 0; }
constexpr char to_upper(char c) { return kUpper[static_cast<unsigned char>(c)]; }

// The hash of a name's upper-case spelling, one character at a time.
constexpr uint32_t kHashStart = 2166136261u;
constexpr uint32_t kHashPrime = 16777619u;
constexpr uint32_t hash_step(uint32_t h, char c) { return (h ^ static_cast<unsigned char>(to_upper(c))) * kHashPrime; }
constexpr uint32_t name_hash(std::string_view name) {
  uint32_t h = kHashStart;
  for (const char c : name) h = hash_step(h, c);
  return h;
}

// Whether two spellings name the same word, letter case aside.
constexpr bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (to_upper(a[i]) != to_upper(b[i])) return false;
  return true;
}

// A fixed list of words (at most 255) indexed by their hashes, open
// addressed in `kSlots` slots (a power of two, at least twice the words).
template <size_t kSlots>
struct WordIndex {
  std::array<uint32_t, kSlots> hashes{};
  std::array<uint8_t, kSlots> entries{};  // 1 + the word's place in the list; 0: a free slot

  // The index of `words`, each spelled as `spelling(word)` says.
  template <typename Word, size_t kWords, typename Spelling>
  static constexpr WordIndex of(const std::array<Word, kWords>& words, Spelling spelling) {
    static_assert(kWords * 2 <= kSlots && kWords < 256 && (kSlots & (kSlots - 1)) == 0);
    WordIndex index;
    for (size_t k = 0; k < kWords; ++k) {
      const uint32_t h = name_hash(spelling(words[k]));
      size_t i = h & (kSlots - 1);
      while (index.entries[i] != 0) i = (i + 1) & (kSlots - 1);
      index.hashes[i] = h;
      index.entries[i] = static_cast<uint8_t>(k + 1);
    }
    return index;
  }

  // The place in the list of the word that hashes to `hash` and that
  // `matches(place)` accepts, or -1.
  template <typename Matches>
  constexpr int find(uint32_t hash, Matches matches) const {
    for (size_t i = hash & (kSlots - 1); entries[i] != 0; i = (i + 1) & (kSlots - 1))
      if (hashes[i] == hash && matches(entries[i] - 1)) return entries[i] - 1;
    return -1;
  }
};

}  // namespace chars

}  // namespace zlas
