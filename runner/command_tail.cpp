#include "runner/command_tail.h"

#include <cctype>
#include <cstring>

namespace zlrun {

std::optional<std::vector<uint8_t>> command_tail(const std::vector<std::string>& arguments) {
  std::vector<uint8_t> tail{0};
  for (const std::string& a : arguments) {
    tail.push_back(' ');
    for (char c : a) tail.push_back(static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(c))));
  }
  if (tail.size() > 128) return std::nullopt;
  tail[0] = static_cast<uint8_t>(tail.size() - 1);
  if (tail.size() < 128) tail.push_back(0);
  return tail;
}

std::vector<std::string> tail_words(const std::vector<uint8_t>& tail) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 1; i < tail.size() && i <= tail[0]; ++i) {
    if (tail[i] == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(tail[i]);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

namespace {

// The characters that end a name or a type, as the command processor has them.
bool is_delimiter(char c) { return c == 0 || std::strchr(" =_.:;<>,", c) != nullptr; }

// Fills `width` bytes from `word` at `pos`; '*' fills the rest with '?'.
// Characters past the field are skipped up to the next delimiter.
void fill_field(const std::string& word, size_t& pos, uint8_t* field, size_t width) {
  size_t n = 0;
  while (pos < word.size() && !is_delimiter(word[pos])) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(word[pos])));
    if (c == '*') {
      for (; n < width; ++n) field[n] = '?';
    } else if (n < width) {
      field[n++] = static_cast<uint8_t>(c);
    }
    ++pos;
  }
}

}  // namespace

Fcb fill_fcb(const std::string& word) {
  Fcb fcb{};
  std::memset(fcb.data() + 1, ' ', 11);
  size_t pos = 0;
  if (word.size() >= 2 && word[1] == ':') {
    int d = std::toupper(static_cast<unsigned char>(word[0]));
    if (d >= 'A' && d <= 'P') {
      fcb[0] = static_cast<uint8_t>(d - 'A' + 1);
      pos = 2;
    }
  }
  fill_field(word, pos, fcb.data() + 1, 8);
  if (pos < word.size() && word[pos] == '.') {
    ++pos;
    fill_field(word, pos, fcb.data() + 9, 3);
  }
  return fcb;
}

}  // namespace zlrun
