/*
 * Converts module headers, symbol records and value records between packed bytes and structs, one
 * field at a time at fixed offsets, so struct padding never reaches the format. Each encoder
 * mirrors its decoder's offsets, and the two must change together. Nothing here checks lengths:
 * the caller supplies a buffer for the whole record.
 */
#include "linker/pass1/object_records.h"

#include <algorithm>

namespace linker {

ModuleHeader decode_header(const uint8_t* b) {
  ModuleHeader h;
  h.magic = get_word(b + 0);
  // The eight name bytes are copied as they stand, so a name that fills them all has no
  // terminating NUL.
  std::copy(b + 2, b + 10, h.name.begin());
  h.code_bytes = get_word(b + 10);
  h.data_bytes = get_word(b + 12);
  h.udata_bytes = get_word(b + 14);
  h.value_offset = get_word(b + 16);
  h.symbol_offset = get_word(b + 18);
  h.value_end = get_word(b + 20);
  h.module_length = get_word(b + 22);
  return h;
}

void encode_header(const ModuleHeader& h, uint8_t* out) {
  put_word(out + 0, h.magic);
  std::copy(h.name.begin(), h.name.end(), out + 2);
  put_word(out + 10, h.code_bytes);
  put_word(out + 12, h.data_bytes);
  put_word(out + 14, h.udata_bytes);
  put_word(out + 16, h.value_offset);
  put_word(out + 18, h.symbol_offset);
  put_word(out + 20, h.value_end);
  put_word(out + 22, h.module_length);
}

SymbolRecord decode_symbol(const uint8_t* b) {
  SymbolRecord r;
  r.type = b[0];
  r.flags = b[1];
  r.value = get_word(b + 2);
  r.base = get_word(b + 4);
  std::copy(b + 6, b + 14, r.name.begin());
  return r;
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

}  // namespace linker
