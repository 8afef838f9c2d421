#include "driver/intel_hex.h"

namespace zlcc {

namespace {

constexpr size_t kRecordBytes = 16;

void put_byte(std::string& line, uint8_t b, uint8_t& sum) {
  static const char digits[] = "0123456789ABCDEF";
  line += digits[b >> 4];
  line += digits[b & 0xF];
  sum = static_cast<uint8_t>(sum + b);
}

std::string record(uint16_t address, uint8_t type, const uint8_t* bytes, size_t count) {
  std::string line = ":";
  uint8_t sum = 0;
  put_byte(line, static_cast<uint8_t>(count), sum);
  put_byte(line, static_cast<uint8_t>(address >> 8), sum);
  put_byte(line, static_cast<uint8_t>(address & 0xFF), sum);
  put_byte(line, type, sum);
  for (size_t i = 0; i < count; ++i) put_byte(line, bytes[i], sum);
  uint8_t ignored = 0;
  put_byte(line, static_cast<uint8_t>(-sum), ignored);
  return line + "\r\n";
}

}  // namespace

bool intel_hex(const std::vector<uint8_t>& image, uint16_t load_address, std::string& text) {
  if (load_address + image.size() > 0x10000u) return false;
  text.clear();
  for (size_t at = 0; at < image.size(); at += kRecordBytes) {
    const size_t count = image.size() - at < kRecordBytes ? image.size() - at : kRecordBytes;
    text += record(static_cast<uint16_t>(load_address + at), 0x00, image.data() + at, count);
  }
  text += record(0, 0x01, nullptr, 0);
  return true;
}

}  // namespace zlcc
