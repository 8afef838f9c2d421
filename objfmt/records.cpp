/*
 * Converts header, symbol and value records to their fixed byte layouts, reads a value record
 * back, and turns names, types and flags into text. The encoders' offsets must stay in step with
 * the decoders, and the caller provides a buffer of the full record size. printable_name() takes
 * its characters from name_text(), so nothing behind the first NUL is shown.
 */
#include "objfmt/records.h"

#include <algorithm>
#include <cstdio>

namespace objfmt {

void encode_header(const ModuleHeader& h, uint8_t* out) {
  put_word(out + 0, h.magic);
  std::copy(h.name.begin(), h.name.end(), out + 2);
  put_word(out + 10, h.code_bytes);
  put_word(out + 12, h.data_bytes);
  put_word(out + 14, h.udata_bytes);
  // The value offset comes first here although the symbol records lie ahead of the value records;
  // swapping the two would upset symbol_count().
  put_word(out + 16, h.value_offset);
  put_word(out + 18, h.symbol_offset);
  put_word(out + 20, h.value_end);
  put_word(out + 22, h.module_length);
}

void encode_symbol(const SymbolRecord& r, uint8_t* out) {
  out[0] = r.type;
  out[1] = r.flags;
  put_word(out + 2, r.value);
  put_word(out + 4, r.base);
  std::copy(r.name.begin(), r.name.end(), out + 6);
}

ValueRecord decode_value(const uint8_t* b) {
  ValueRecord r;
  r.type = b[0];
  r.flags = b[1];
  r.value = get_word(b + 2);
  r.base = get_word(b + 4);
  return r;
}

void encode_value(const ValueRecord& r, uint8_t* out) {
  out[0] = r.type;
  out[1] = r.flags;
  put_word(out + 2, r.value);
  put_word(out + 4, r.base);
}

// Longer names are cut without notice, so LONGNAME1 and LONGNAME2 become equal.
Name8 name_from(std::string_view text) {
  Name8 n{};
  for (size_t i = 0; i < text.size() && i < 8 && text[i] != '\0'; ++i) n[i] = static_cast<uint8_t>(text[i]);
  return n;
}

// The view points into `name`, which must outlive it.
std::string_view name_text(const Name8& name) {
  size_t len = 0;
  while (len < 8 && name[len] != 0) ++len;
  return std::string_view(reinterpret_cast<const char*>(name.data()), len);
}

std::string printable_name(const Name8& name) {
  std::string out;
  for (char c : name_text(name)) {
    const auto u = static_cast<unsigned char>(c);
    // A blank and the backslash are escaped too, as \x20 and \x5c, so an escape cannot be mistaken
    // for plain characters.
    if (u > 0x20 && u < 0x7F && u != '\\') {
      out.push_back(c);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", u);
      out += esc;
    }
  }
  return out;
}

const char* symbol_type_name(uint8_t type) {
  static const char* const names[] = {"type?", "abs",  "code",   "data", "common",
                                      "rel",   "root", "extern", "weak", "udata"};
  // The table is indexed by type number; slot 0 serves both type 0 and types above 9.
  return type <= kUdata ? names[type] : names[0];
}

// For example, 0x29 gives "global+root+0x01".
std::string flag_names(uint8_t flags) {
  std::string out;
  const auto add = [&out](const std::string& word) { out += (out.empty() ? "" : "+") + word; };
  if (flags & kGlobalFlag) add("global");
  if (flags & kRootFlag) add("root");
  const uint8_t rest = flags & static_cast<uint8_t>(~(kGlobalFlag | kRootFlag));
  if (rest) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", rest);
    add(hex);
  }
  return out.empty() ? "local" : out;
}

}  // namespace objfmt
