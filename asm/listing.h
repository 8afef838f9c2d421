// The listing: for each source line its address, the bytes it made (with a
// mark on each field the linker relocates), its line number and its text;
// then the symbol table. Pages of 60 lines, each under a heading.
//
// Marks: ' code, " data, _ uninitialised data, * external, ! common block,
// # an expression the linker evaluates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zlas {

struct ListSymbol {
  std::string name;
  uint16_t value = 0;
  char mark = ' ';
  std::string attributes;
};

class Listing {
 public:
  Listing(std::string source_name, std::string version);

  // A source line; the fields and location that follow belong to it.
  void line(int number, bool expanded, std::string_view text);
  void location(uint16_t address, char mark);
  void field(uint16_t value, int size, char mark);
  void message(const std::string& text);  // a diagnostic, under its line
  void set_title(const std::string& title) { title_ = title; }
  void set_subtitle(const std::string& subtitle) { subtitle_ = subtitle; }
  void new_page() {
    flush_line();
    lines_on_page_ = kPageLines;
  }

  // Finishes the last line, adds the symbol table, returns the whole text.
  std::string finish(const std::vector<ListSymbol>& symbols, int errors, int warnings);

 private:
  static constexpr int kPageLines = 60;
  void flush_line();
  void put(const std::string& text);

  std::string source_name_, version_, title_, subtitle_;
  std::string out_;
  int page_ = 0;
  int lines_on_page_ = kPageLines;
  bool open_ = false;
  int number_ = 0;
  bool expanded_ = false;
  std::string text_;
  bool has_location_ = false;
  uint16_t location_ = 0;
  char location_mark_ = ' ';
  std::vector<std::string> fields_;
  std::vector<std::string> messages_;
};

}  // namespace zlas
