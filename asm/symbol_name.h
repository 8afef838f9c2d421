// A symbol's spelling, held in 16 bytes.
//
// Most names are short: up to 15 characters lie in the name itself, so
// that a lookup compares them without leaving the symbol's record. A
// longer name (a line may hold one of 65,536 characters) has storage of its
// own, which the name frees. A name reads as a string_view or a string.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zlas {

class SymbolName {
 public:
  static constexpr size_t kInPlace = 15;  // the longest name held in place

  SymbolName() = default;
  SymbolName(std::string_view s) { assign(s); }  // NOLINT: a name is made from its text
  SymbolName(const SymbolName& other) { assign(other.view()); }
  SymbolName(SymbolName&& other) noexcept { take(other); }
  SymbolName& operator=(const SymbolName& other) { return *this = other.view(); }
  SymbolName& operator=(SymbolName&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  SymbolName& operator=(std::string_view s) {
    char* const old = far() ? far_chars() : nullptr;  // freed once `s`, which may lie there, is copied
    assign(s);
    delete[] old;
    return *this;
  }
  ~SymbolName() { release(); }

  std::string_view view() const {
    return far() ? std::string_view(far_chars(), far_size()) : std::string_view(bytes_, size_);
  }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }
  size_t size() const { return far() ? far_size() : size_; }
  bool empty() const { return size() == 0; }
  std::string substr(size_t pos, size_t count = std::string::npos) const {
    return std::string(view().substr(pos, count));
  }

  friend bool operator==(const SymbolName& a, std::string_view b) { return a.view() == b; }
  friend std::string operator+(std::string_view a, const SymbolName& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(const SymbolName& a, std::string_view b) { return std::string(a.view()).append(b); }

 private:
  static constexpr uint8_t kFar = 0xFF;  // size_: the characters lie in far_

  bool far() const { return size_ == kFar; }
  // A far name's pointer and size lie in the bytes of a near one.
  char* far_chars() const {
    char* chars;
    std::memcpy(&chars, bytes_, sizeof chars);
    return chars;
  }
  uint32_t far_size() const {
    uint32_t size;
    std::memcpy(&size, bytes_ + sizeof(char*), sizeof size);
    return size;
  }
  void assign(std::string_view s) {
    if (s.size() <= kInPlace) {
      copy_near(s.data(), s.size());
      size_ = static_cast<uint8_t>(s.size());
      return;
    }
    char* chars = new char[s.size()];
    std::memcpy(chars, s.data(), s.size());
    const auto size = static_cast<uint32_t>(s.size());
    std::memcpy(bytes_, &chars, sizeof chars);
    std::memcpy(bytes_ + sizeof chars, &size, sizeof size);
    size_ = kFar;
  }
  // Up to 15 characters into place, as two words that may overlap (or
  // three bytes, for the shortest names) and without a call: both are read
  // before either is written, for `p` may be this name's own text.
  void copy_near(const char* p, size_t n) {
    if (n >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, p, 8);
      std::memcpy(&tail, p + n - 8, 8);
      std::memcpy(bytes_, &head, 8);
      std::memcpy(bytes_ + n - 8, &tail, 8);
    } else if (n >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, p + n - 4, 4);
      std::memcpy(bytes_, &head, 4);
      std::memcpy(bytes_ + n - 4, &tail, 4);
    } else if (n > 0) {
      const char first = p[0], middle = p[n / 2], last = p[n - 1];
      bytes_[0] = first;
      bytes_[n / 2] = middle;
      bytes_[n - 1] = last;
    }
  }
  void take(SymbolName& other) {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    size_ = other.size_;
    other.size_ = 0;
  }
  void release() {
    if (far()) delete[] far_chars();
    size_ = 0;
  }

  char bytes_[kInPlace];  // the characters, or a far name's pointer and size
  uint8_t size_ = 0;      // the characters in place, or kFar
};

static_assert(sizeof(char*) + sizeof(uint32_t) <= SymbolName::kInPlace);
static_assert(sizeof(SymbolName) == 16);

}  // namespace zlas
