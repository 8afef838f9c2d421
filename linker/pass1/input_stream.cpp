#include "linker/pass1/input_stream.h"

#include <cstring>
#include <new>
#include <utility>

namespace linker {

namespace {

constexpr size_t kBlockSize = 65536;

}  // namespace

std::unique_ptr<InputStream> InputStream::open(const std::string& path, FailureHandler on_failure) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  return open(f, std::move(on_failure));
}

std::unique_ptr<InputStream> InputStream::open(std::FILE* file, FailureHandler on_failure) {
  std::unique_ptr<InputStream> in(new InputStream({}));
  in->file_ = file;
  in->on_failure_ = std::move(on_failure);
  // The first block is read at once, so that a name that opens but cannot
  // be read is refused like one that cannot be opened.
  in->fill(1);
  if (in->failed_) return nullptr;
  in->opened_ = true;
  return in;
}

std::unique_ptr<InputStream> InputStream::from_bytes(std::vector<uint8_t> bytes) {
  return std::unique_ptr<InputStream>(new InputStream(std::move(bytes)));
}

InputStream::~InputStream() {
  if (file_) std::fclose(file_);
}

bool InputStream::fill(uint64_t end) {
  while (file_ && bytes_.size() < end) {
    uint8_t block[kBlockSize];
    size_t got = std::fread(block, 1, kBlockSize, file_);
    bool held = true;
    try {
      bytes_.insert(bytes_.end(), block, block + got);
    } catch (const std::bad_alloc&) {
      held = false;
    }
    if (!held) {
      fail(ReadFailure::kNoMemory);
    } else if (got < kBlockSize) {
      const bool error = std::ferror(file_) != 0;
      std::fclose(file_);
      file_ = nullptr;
      if (error) fail(ReadFailure::kReadError);
    }
  }
  return bytes_.size() >= end;
}

void InputStream::fail(ReadFailure why) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  failed_ = true;
  // A file whose first block cannot be read is one that cannot be opened:
  // open() refuses it.
  if (why == ReadFailure::kReadError && !opened_) return;
  if (on_failure_) on_failure_(why);
}

uint64_t InputStream::size() {
  fill(UINT64_MAX);
  return bytes_.size();
}

size_t InputStream::read(uint8_t* out, size_t n) {
  if (n == 0) return 0;
  fill(pos_ + n);
  if (pos_ >= bytes_.size()) return 0;
  size_t avail = static_cast<size_t>(bytes_.size() - pos_);
  if (n > avail) n = avail;
  std::memcpy(out, bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

}  // namespace linker
