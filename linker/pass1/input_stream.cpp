#include "linker/pass1/input_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace linker {

namespace {

constexpr size_t kBlockSize = 65536;

}  // namespace

std::unique_ptr<InputStream> InputStream::open(const std::string& path, FailureHandler on_failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<InputStream> in(new InputStream({}));
  in->fd_ = fd;
  in->identity_ = identity_of_descriptor(fd, &in->regular_);
  in->on_failure_ = std::move(on_failure);
  // The first block is read at once, so that a name that opens but cannot
  // be read is refused like one that cannot be opened.
  in->fill(1);
  if (in->failed_) return nullptr;
  in->opened_ = true;
  return in;
}

std::unique_ptr<InputStream> InputStream::open(std::FILE* file, FailureHandler on_failure) {
  std::unique_ptr<InputStream> in(new InputStream({}));
  in->file_ = file;
  in->identity_ = identity_of_descriptor(fileno(file));
  in->on_failure_ = std::move(on_failure);
  in->fill(1);
  if (in->failed_) return nullptr;
  in->opened_ = true;
  return in;
}

std::unique_ptr<InputStream> InputStream::from_bytes(std::vector<uint8_t> bytes) {
  return std::unique_ptr<InputStream>(new InputStream(std::move(bytes)));
}

InputStream::~InputStream() { close_file(); }

void InputStream::close_file() {
  if (file_) std::fclose(file_);
  if (fd_ >= 0) ::close(fd_);
  file_ = nullptr;
  fd_ = -1;
}

size_t InputStream::read_block(uint8_t* out, bool& error) {
  error = false;
  if (file_) {
    const size_t got = std::fread(out, 1, kBlockSize, file_);
    error = got < kBlockSize && std::ferror(file_) != 0;
    return got;
  }
  for (;;) {
    const ssize_t got = ::read(fd_, out, kBlockSize);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) {
      error = true;
      return 0;
    }
  }
}

bool InputStream::ends_file(size_t got) const {
  // A stream fills the block unless the file ends; so does a read of a
  // regular file. Anything else (a pipe, a terminal) may give less at a
  // time and ends only when a read gives nothing.
  if (file_ || regular_) return got < kBlockSize;
  return got == 0;
}

bool InputStream::fill(uint64_t end) {
  while ((file_ || fd_ >= 0) && bytes_.size() < end) {
    uint8_t block[kBlockSize];
    bool error = false;
    const size_t got = read_block(block, error);
    bool held = true;
    try {
      bytes_.insert(bytes_.end(), block, block + got);
    } catch (const std::bad_alloc&) {
      held = false;
    }
    if (!held) {
      fail(ReadFailure::kNoMemory);
    } else if (error) {
      fail(ReadFailure::kReadError);
    } else if (ends_file(got)) {
      close_file();
    }
  }
  return bytes_.size() >= end;
}

void InputStream::fail(ReadFailure why) {
  close_file();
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
