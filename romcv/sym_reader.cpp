#include "romcv/sym_reader.h"

#include <filesystem>
#include <system_error>

#include "romcv/hex_writer.h"
#include "romcv/options.h"

namespace romcv {

namespace {

// The listing is read in lines of at most 19 characters; the pieces of a
// longer line are handled as lines of their own.
constexpr std::size_t kListingLineMax = 19;

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

bool read_text_line(TextInput& in, std::string& line, std::size_t max) {
  line.clear();
  if (!in.file) in.ended = true;
  while (!in.ended && line.size() < max) {
    int c = std::fgetc(in.file);
    if (c == EOF) {
      in.ended = true;
      break;
    }
    c &= 0x7F;
    if (c == 0x1A) {
      in.ended = true;
      break;
    }
    if (c == 0 || c == '\r') continue;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

void second_word(std::string& dest, const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && !is_white(line[i])) ++i;
  while (i < line.size() && is_white(line[i])) ++i;
  std::size_t start = i;
  while (i < line.size() && !is_white(line[i])) ++i;
  dest.assign(line, start, i - start);
}

bool is_openable_file(const std::string& path) {
  std::error_code ec;
  return !std::filesystem::is_directory(path, ec);
}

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
    if (word == "_Corg_") bound = &st.corg;
    else if (word == "_Cend_") bound = &st.cend;
    else if (word == "_Dorg_") bound = &st.dorg;
    else if (word == "_Dend_") bound = &st.dend;
    if (bound) get_hex(*bound, line, 0);
  }
  std::fclose(f);
  return true;
}

bool check_base(ConverterState& st) {
  // On the true values: an origin of 0, 1 or 2 is always too low, and so is
  // every origin when the base is 0xFFFD or more.
  const unsigned lowest = static_cast<unsigned>(st.image_base) + 3;
  if (st.corg < lowest || st.dorg < lowest) {
    std::fputs("Error: origin of code or data less than base address!\n", st.messages);
    return end_run(st, 1);
  }

  // Bytes the image lacks stay zero; a range that then runs past the end of
  // the image reports it.
  for (uint8_t& b : st.record_buf) b = 0;
  if (std::fseek(st.input_fd, 0, SEEK_SET) != 0) return read_failed(st);
  std::size_t got = 0;
  while (got < 3) {
    std::size_t n = std::fread(st.record_buf + got, 1, 3 - got, st.input_fd);
    if (n == 0) break;
    got += n;
  }
  if (std::ferror(st.input_fd)) return read_failed(st);

  const uint16_t target = static_cast<uint16_t>(st.record_buf[1] | (st.record_buf[2] << 8));
  if (target < st.corg || target > st.cend) {
    std::fputs("Warning: base has been moved!\n", st.messages);
    // The code is then read from file offset 3; `record_addr` keeps the old base.
    st.image_base = static_cast<uint16_t>(st.corg - 3);
  }

  st.record_count = 3;
  return put_record(st);
}

}  // namespace romcv
