/*
 * Reads object modules from a byte buffer and lays them out again. read_module checks the header,
 * then reads the records and measures the item stream, filling one ObjectModule as it goes, so a
 * failure leaves what was read before it. read_object_file repeats this from one module to the
 * next by module_length. lay_out_module does the reverse, placing the parts first and computing
 * the header from where they ended up.
 */
#include "objfmt/module.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace objfmt {

namespace {

std::string hex_message(const char* fmt, unsigned value) {
  char text[96];
  std::snprintf(text, sizeof text, fmt, value);
  return text;
}

bool is_module_magic(uint16_t magic) { return magic == kObjectMagic || magic == kRootMagic; }

bool read_records(const uint8_t* file, size_t file_size, ObjectModule& m, FormatError& error) {
  const ModuleHeader& h = m.header;
  const uint64_t at = m.offset + h.symbol_offset;
  const uint64_t symbols_end = at + uint64_t{h.symbol_count()} * kSymbolRecordSize;
  const uint64_t values_end = symbols_end + uint64_t{h.value_count()} * kValueRecordSize;
  // One test covers both tables, as the values lie behind the symbols. It comes before decoding,
  // so no record is read past the buffer; the sums are 64 bits wide so that they do not wrap.
  if (values_end > file_size) {
    error = {std::min<uint64_t>(file_size, symbols_end > file_size ? at : symbols_end),
             symbols_end > file_size ? "symbol records cut off by the end of the file"
                                     : "value records cut off by the end of the file"};
    return false;
  }
  for (uint64_t p = at; p < symbols_end; p += kSymbolRecordSize) m.symbols.push_back(decode_symbol(file + p));
  for (uint64_t p = symbols_end; p < values_end; p += kValueRecordSize) m.values.push_back(decode_value(file + p));
  m.extent = static_cast<uint32_t>(std::max<uint64_t>(m.extent, values_end - m.offset));
  m.records_read = true;
  return true;
}

bool read_items(const uint8_t* file, size_t file_size, ObjectModule& m, FormatError& error) {
  m.items_offset = m.header.items_offset();
  const uint64_t at = m.offset + m.items_offset;
  if (at > file_size) {
    error = {file_size, "loader items begin past the end of the file"};
    return false;
  }
  StreamExtent stream;
  if (!measure_stream(file + at, file_size - at, stream, error)) {
    // The stream was measured from its own first byte, so a fault at 5 in a stream starting at 300
    // becomes 305 in the file.
    error.offset += at;
    return false;
  }
  m.items_length = static_cast<uint32_t>(stream.length);
  m.items_ended = stream.ended;
  // The items may lie before or behind the records, so the extent is the larger of the two ends.
  m.extent = std::max<uint32_t>(m.extent, m.items_offset + m.items_length);
  return true;
}

}  // namespace

FileKind classify_file(const uint8_t* bytes, size_t size) {
  // A file shorter than a module header is unknown whatever its first word says, even that of a
  // library.
  if (size < kHeaderSize) return FileKind::kUnknown;
  switch (get_word(bytes)) {
    case kObjectMagic: return FileKind::kObject;
    case kRootMagic: return FileKind::kRoot;
    case kLibraryMagic: return FileKind::kLibrary;
    default: return FileKind::kUnknown;
  }
}

bool read_module(const uint8_t* file, size_t file_size, uint64_t offset, ObjectModule& m, FormatError& error) {
  m = ObjectModule{};
  m.offset = offset;
  // The order matters: the subtraction would wrap for an offset past the end of the file.
  if (offset > file_size || file_size - offset < kHeaderSize) {
    error = {std::min<uint64_t>(offset, file_size), "module header cut off by the end of the file"};
    return false;
  }
  m.header = decode_header(file + offset);
  m.extent = kHeaderSize;
  if (!is_module_magic(m.header.magic)) {
    error = {offset, hex_message("no object module here (magic 0x%04x)", m.header.magic)};
    return false;
  }
  // Must come before read_records, which takes its record counts from these header offsets.
  if (!m.header.offsets_consistent()) {
    error = {offset, "module header offsets run backwards"};
    return false;
  }
  return read_records(file, file_size, m, error) && read_items(file, file_size, m, error);
}

bool read_object_file(const uint8_t* file, size_t file_size, std::vector<ObjectModule>& modules, FormatError& error) {
  modules.clear();
  uint64_t offset = 0;
  for (;;) {
    ObjectModule m;
    const bool whole = read_module(file, file_size, offset, m, error);
    // Taken before m is moved into the vector. A nonzero length moves the offset forward, so the
    // loop comes to an end.
    const uint16_t length = m.header.module_length;
    modules.push_back(std::move(m));
    if (!whole) return false;
    if (length == 0) return true;
    offset += length;
    if (offset > file_size || file_size - offset < kHeaderSize) return true;
    // Checked here so that trailing bytes, such as padding, end the file normally; read_module
    // would report them as a fault. The first module gets no such leniency.
    if (!is_module_magic(get_word(file + offset))) return true;
  }
}

Bytes lay_out_module(const ModuleHeader& fields, const std::vector<SymbolRecord>& symbols,
                     const std::vector<ValueRecord>& values, const Bytes& items, bool records_first, uint16_t pad_to) {
  const size_t symbol_bytes = symbols.size() * kSymbolRecordSize;
  const size_t record_bytes = symbol_bytes + values.size() * kValueRecordSize;
  const size_t symbol_offset = records_first ? kHeaderSize : kHeaderSize + items.size();
  Bytes out(kHeaderSize + record_bytes + items.size(), 0);
  const size_t items_at = records_first ? kHeaderSize + record_bytes : kHeaderSize;
  std::copy(items.begin(), items.end(), out.begin() + static_cast<std::ptrdiff_t>(items_at));
  size_t at = symbol_offset;
  for (const SymbolRecord& r : symbols) {
    encode_symbol(r, out.data() + at);
    at += kSymbolRecordSize;
  }
  for (const ValueRecord& r : values) {
    encode_value(r, out.data() + at);
    at += kValueRecordSize;
  }
  // Rounds up to a multiple: 130 bytes with pad_to 128 give (130 + 127) / 128 * 128 = 256, while
  // 128 stays 128.
  if (pad_to > 1) out.resize((out.size() + pad_to - 1) / pad_to * pad_to, 0);

  const auto w16 = [](size_t v) { return static_cast<uint16_t>(v & 0xFFFF); };
  ModuleHeader h = fields;
  h.symbol_offset = w16(symbol_offset);
  h.value_offset = w16(symbol_offset + symbol_bytes);
  h.value_end = w16(symbol_offset + record_bytes);
  // Set after the padding, so that it counts the padding too and read_object_file finds a module
  // placed right behind this one.
  h.module_length = w16(out.size());
  encode_header(h, out.data());
  return out;
}

}  // namespace objfmt
