#include "linker/pass1/input_stream.h"

#include <cstdio>
#include <cstring>

namespace linker {

std::unique_ptr<InputStream> InputStream::open(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  bool failed = false;
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, f);
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (n < sizeof chunk) {
      failed = std::ferror(f) != 0;
      break;
    }
  }
  std::fclose(f);
  if (failed) return nullptr;
  return std::unique_ptr<InputStream>(new InputStream(std::move(bytes)));
}

std::unique_ptr<InputStream> InputStream::from_bytes(std::vector<uint8_t> bytes) {
  return std::unique_ptr<InputStream>(new InputStream(std::move(bytes)));
}

size_t InputStream::read(uint8_t* out, size_t n) {
  if (pos_ >= bytes_.size()) return 0;
  size_t avail = static_cast<size_t>(bytes_.size() - pos_);
  if (n > avail) n = avail;
  std::memcpy(out, bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

}  // namespace linker
