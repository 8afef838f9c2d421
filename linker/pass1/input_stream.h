// An input file of the link, read as raw bytes. The whole file is read into
// memory when it is opened; positions are 32-bit or wider, and a seek past the
// end simply makes the next read come up short, as on a disk file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace linker {

class InputStream {
 public:
  // Null when the file cannot be opened or read.
  static std::unique_ptr<InputStream> open(const std::string& path);
  static std::unique_ptr<InputStream> from_bytes(std::vector<uint8_t> bytes);

  uint64_t size() const { return bytes_.size(); }
  uint64_t tell() const { return pos_; }
  void seek(uint64_t pos) { pos_ = pos; }

  // Copies up to n bytes to out and returns how many there were.
  size_t read(uint8_t* out, size_t n);
  // One byte, or -1 at the end of the file.
  int get() { return pos_ < bytes_.size() ? bytes_[pos_++] : -1; }

 private:
  explicit InputStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::vector<uint8_t> bytes_;
  uint64_t pos_ = 0;
};

}  // namespace linker
