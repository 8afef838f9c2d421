#include "romcv/hex_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace romcv {

namespace {

constexpr std::size_t kBlockSize = 1024;

// The longest record line, a spaced record of 16 bytes with its CR LF,
// takes 65 characters. A record is formatted into a local line and written
// out whole, in one write, once it is complete.
constexpr std::size_t kRecordLineMax = 80;

// The two digits of every byte value, in both letter cases.
struct DigitPairs {
  char upper[256][2];
  char lower[256][2];
  constexpr DigitPairs() : upper{}, lower{} {
    const char* u = "0123456789ABCDEF";
    const char* l = "0123456789abcdef";
    for (int v = 0; v < 256; ++v) {
      upper[v][0] = u[v >> 4];
      upper[v][1] = u[v & 0xF];
      lower[v][0] = l[v >> 4];
      lower[v][1] = l[v & 0xF];
    }
  }
};
constexpr DigitPairs kDigitPairs;

bool write_failed(ConverterState& st) {
  if (st.output_file != st.messages) st.output_failed = true;
  std::fputs("romcv: error writing output file!\n", st.messages);
  return end_run(st, 1);
}

// Ends the line at `end` with CR LF and writes it.
bool write_line(ConverterState& st, char* line, char* end) {
  *end++ = '\r';
  *end++ = '\n';
  const std::size_t length = static_cast<std::size_t>(end - line);
  if (std::fwrite(line, 1, length, st.output_file) != length) return write_failed(st);
  return true;
}

// How the digits of a record are written: letter case and spacing, taken
// from the state once per record.
struct HexStyle {
  const char (*pairs)[2];  // the two digits of each byte value
  bool spaced;
};

// Formats one field of 2 (width 1) or 4 (width 2) hexadecimal digits at
// `out`, with a blank ahead of it in spaced format; returns the position
// after it.
char* put_hex(const HexStyle& style, char* out, unsigned value, int width) {
  *out = ' ';
  out += style.spaced;  // the blank stays only in spaced format
  if (width == 2) {
    std::memcpy(out, style.pairs[(value >> 8) & 0xFF], 2);
    out += 2;
  }
  std::memcpy(out, style.pairs[value & 0xFF], 2);
  return out + 2;
}

HexStyle hex_style(const ConverterState& st) {
  return HexStyle{st.lower_case ? kDigitPairs.lower : kDigitPairs.upper, st.spaced};
}

// The checksum of the record in `record_buf` at `record_addr`: the byte that
// makes all bytes of the record add up to 0 modulo 256.
uint8_t record_checksum(const ConverterState& st) {
  const unsigned count = st.record_count;
  unsigned sum = count + (st.record_addr >> 8) + (st.record_addr & 0xFF) + st.record_type;
  for (unsigned i = 0; i < count; ++i) sum += st.record_buf[i];
  return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

}  // namespace

bool put_record(ConverterState& st) {
  const HexStyle style = hex_style(st);
  const unsigned count = st.record_count;
  char line[kRecordLineMax];
  char* out = line;
  *out++ = ':';
  out = put_hex(style, out, count, 1);
  out = put_hex(style, out, st.record_addr, 2);
  out = put_hex(style, out, st.record_type, 1);
  if (style.spaced) {
    for (unsigned i = 0; i < count; ++i) out = put_hex(style, out, st.record_buf[i], 1);
  } else {
    // The same fields without the blanks, in the loop that runs for every byte.
    for (unsigned i = 0; i < count; ++i, out += 2) std::memcpy(out, style.pairs[st.record_buf[i]], 2);
  }
  out = put_hex(style, out, record_checksum(st), 1);
  if (!write_line(st, line, out)) return false;
  st.record_addr = static_cast<uint16_t>(st.record_addr + st.record_count);
  st.record_count = 0;
  return true;
}

bool put_end_record(ConverterState& st) {
  const HexStyle style = hex_style(st);
  char line[kRecordLineMax];
  char* out = line;
  *out++ = ':';
  out = put_hex(style, out, 0, 1);
  out = put_hex(style, out, 0, 2);
  out = put_hex(style, out, 1, 1);
  out = put_hex(style, out, 0xFF, 1);
  return write_line(st, line, out);
}

namespace {

// Ends a range: the bytes still in the record go out.
bool finish_range(ConverterState& st) { return st.record_count == 0 || put_record(st); }

// Ends the run with `message` when the image fails a range: the bytes of the
// range read so far go out as records first.
bool image_failed(ConverterState& st, const char* message) {
  // The bytes read so far go out as records, as at the end of a range; no
  // end record follows, so no reader takes the output as whole.
  if (!finish_range(st)) return false;
  std::fputs(message, st.messages);
  return end_run(st, 1);
}

}  // namespace

bool read_failed(ConverterState& st) { return image_failed(st, "romcv: error reading input file!\n"); }

bool convert_range(ConverterState& st, uint16_t start, uint16_t end) {
  // The listing's end addresses are the first addresses after their
  // segments, so a range holds end - start bytes, counted modulo 65536: a
  // segment may end at the top of memory (end 0) or wrap past it.
  uint16_t remaining = static_cast<uint16_t>(end - start);
  if (remaining == 0) return true;
  const long offset = static_cast<uint16_t>(start - st.image_base);
  if (std::fseek(st.input_fd, offset, SEEK_SET) != 0) return read_failed(st);
  uint8_t block[kBlockSize];
  while (remaining != 0) {
    std::size_t got = std::fread(block, 1, kBlockSize, st.input_fd);
    if (got == 0) {
      if (std::ferror(st.input_fd)) return read_failed(st);
      return image_failed(st, "romcv: image file too short!\n");
    }
    if (got > remaining) got = remaining;
    // Fill the record from the block; a full record goes out at once.
    for (std::size_t i = 0; i < got;) {
      const std::size_t take = std::min<std::size_t>(sizeof st.record_buf - st.record_count, got - i);
      std::memcpy(st.record_buf + st.record_count, block + i, take);
      st.record_count = static_cast<uint16_t>(st.record_count + take);
      i += take;
      if (st.record_count == sizeof st.record_buf && !put_record(st)) return false;
    }
    remaining = static_cast<uint16_t>(remaining - got);
  }
  return finish_range(st);
}

bool close_output(ConverterState& st) {
  bool ok = true;
  if (st.output_file == st.messages) {
    ok = std::fflush(st.output_file) == 0 && !std::ferror(st.output_file);
  } else if (st.output_file) {
    std::string why;
    ok = !std::ferror(st.output_file) && st.created_output.commit(why);
  }
  st.output_file = nullptr;
  if (!ok) return write_failed(st);
  return true;
}

void finish_output(ConverterState& st) {
  if (!st.created_output.is_open()) return;
  // A file whose writes failed is thrown away and an earlier one of its name
  // stays. Otherwise it is put in place as far as the run wrote it: empty
  // after an error before the records or a records option '.', the records
  // read so far after a read error.
  std::string why;
  if (st.output_failed || std::ferror(st.created_output.stream())) {
    st.created_output.discard();
  } else if (!st.created_output.commit(why)) {
    (void)write_failed(st);
  }
}

}  // namespace romcv
