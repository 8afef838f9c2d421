#include "romcv/sym_reader.h"

#include "romcv/text_input.h"

namespace romcv {

namespace {

// The listing is read in lines of at most 19 characters; the pieces of a
// longer line are handled as lines of their own.
constexpr std::size_t kListingLineMax = 19;

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The line's second word (the symbol name), whole.
void second_word(std::string& dest, const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && !is_white(line[i])) ++i;
  while (i < line.size() && is_white(line[i])) ++i;
  std::size_t start = i;
  while (i < line.size() && !is_white(line[i])) ++i;
  dest.assign(line, start, i - start);
}

}  // namespace

bool read_sym_file(ConverterState& st, const std::string& name) {
  std::FILE* f = is_openable_file(name) ? std::fopen(name.c_str(), "rb") : nullptr;
  if (!f) {
    std::fprintf(st.messages, "romcv:  can't open symbol table file, %s\n", name.c_str());
    return end_run(st, 1);
  }
  st.listings_read.push_back(name);
  TextInput in;
  in.file = f;
  std::string line;
  std::string word;
  while (read_text_line(in, line, kListingLineMax)) {
    second_word(word, line);
    // Tested on the bounds as they stood before this line.
    if (st.cend != 0 && st.dend != 0) break;
    uint16_t* bound = nullptr;
    if (word == "_Corg_")
      bound = &st.corg;
    else if (word == "_Cend_")
      bound = &st.cend;
    else if (word == "_Dorg_")
      bound = &st.dorg;
    else if (word == "_Dend_")
      bound = &st.dend;
    if (bound) get_hex(*bound, line, 0);
  }
  std::fclose(f);
  return true;
}

}  // namespace romcv
