// The listing's pages, lines and symbol table.
#include "asm/listing.h"

#include <cstdio>

namespace zlas {

namespace {

// Builds the listing as one string, broken into pages, with object fields beside each source line.
// line() opens a source line, and location(), field() and message() add to it while it is open. It
// is printed by flush_line(), at the next line() or in finish(), because its fields arrive after
// it. finish() then appends the symbol table and totals.
constexpr size_t kFieldWidth = 17;

std::string hex(unsigned value, int digits) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

std::string pad(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string expand_tabs(const std::string& text, size_t indent) {  // tab stops every 8 from indent
  std::string out;
  for (const char c : text) {
    if (c == '\t') {
      // A tab gives at least one space: after "AB" it adds six, at a tab stop eight. Dropping form
      // feeds below keeps source text from breaking a page.
      do out += ' ';
      while ((out.size() + indent) % 8 != 0);
    } else if (c != '\r' && c != '\f') {
      out += c;
    }
  }
  return out;
}

}  // namespace

Listing::Listing(std::string source_name, std::string version)
    : source_name_(std::move(source_name)), version_(std::move(version)) {}

void Listing::put(const std::string& text) {
  // The break waits for the next line to print, so a page that is exactly full leaves no bare
  // heading behind it.
  if (lines_on_page_ >= kPageLines) {
    if (page_ > 0) out_ += "\f";
    ++page_;
    const std::string head = version_ + "    " + source_name_ + (title_.empty() ? "" : "    " + title_);
    out_ += pad(head, 70) + "Page " + std::to_string(page_) + "\n";
    out_ += subtitle_ + "\n\n";
    // The heading's own lines: title, subtitle and a blank.
    lines_on_page_ = 3;
  }
  out_ += text;
  out_ += "\n";
  ++lines_on_page_;
}

void Listing::flush_line() {
  if (!open_) return;
  open_ = false;
  const std::string loc = has_location_ ? hex(location_, 4) + location_mark_ : "     ";
  size_t next = 0;
  std::string object;
  // Each field costs its length plus a space: five two-digit fields take 15 columns, and a sixth
  // would need 18, so it moves to a continuation line.
  while (next < fields_.size() && object.size() + fields_[next].size() + 1 <= kFieldWidth)
    object += fields_[next++] + " ";
  const std::string head =
      pad(std::to_string(number_), 5) + (expanded_ ? "+" : " ") + " " + loc + "  " + pad(object, kFieldWidth);
  put(head + expand_tabs(text_, 0));
  while (next < fields_.size()) {
    std::string more;
    // The first field is taken whatever its width, or the outer loop would never end.
    while (next < fields_.size() && (more.empty() || more.size() + fields_[next].size() + 1 <= kFieldWidth))
      more += fields_[next++] + " ";
    put(std::string(14, ' ') + more);
  }
  for (const std::string& m : messages_) put(m);
  fields_.clear();
  messages_.clear();
}

void Listing::line(int number, bool expanded, std::string_view text) {
  flush_line();
  open_ = true;
  number_ = number;
  expanded_ = expanded;
  text_.assign(text);
  has_location_ = false;
}

void Listing::location(uint16_t address, char mark) {
  // The first address given for a line stands; later ones are ignored.
  if (!open_ || has_location_) return;
  has_location_ = true;
  location_ = address;
  location_mark_ = mark;
}

void Listing::field(uint16_t value, int size, char mark) {
  if (!open_) return;
  std::string f = hex(value, size * 2);
  if (mark != ' ') f += mark;
  fields_.push_back(f);
}

void Listing::message(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  size_t start = 0;
  for (;;) {
    const size_t nl = t.find('\n', start);
    const std::string one = t.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (open_)
      messages_.push_back("***** " + one);
    else
      put("***** " + one);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

std::string Listing::finish(const std::vector<ListSymbol>& symbols, int errors, int warnings) {
  flush_line();
  subtitle_ = "Symbols";
  // Marks the page as full, so the symbols start a new one under the subtitle just set.
  lines_on_page_ = kPageLines;
  for (const ListSymbol& s : symbols) put(pad(s.name, 17) + hex(s.value, 4) + s.mark + "  " + s.attributes);
  if (symbols.empty()) put("(no symbols)");
  put("");
  put(std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
      (warnings == 1 ? " warning" : " warnings"));
  return out_;
}

}  // namespace zlas
