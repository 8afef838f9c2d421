#include "linker/pass1/input_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace linker {

namespace {

constexpr size_t kBlockSize = 65536;

}  // namespace

std::unique_ptr<InputStream> InputStream::open(const std::string& path, FailureHandler on_failure, InputBuffer reuse,
                                               uint64_t known_size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<InputStream> in(new InputStream());
  in->fd_ = fd;
  if (known_size > 0) {
    in->regular_ = true;
    in->file_size_ = known_size;
  } else {
    in->identity_ = identity_of_descriptor(fd, &in->regular_, &in->file_size_);
  }
  if (in->regular_) in->reserve_for_file(in->file_size_, std::move(reuse));
  in->on_failure_ = std::move(on_failure);
  // The first block is read at once, so that a name that opens but cannot
  // be read is refused like one that cannot be opened.
  in->fill(1);
  if (in->failed_) return nullptr;
  in->opened_ = true;
  return in;
}

std::unique_ptr<InputStream> InputStream::open(std::FILE* file, FailureHandler on_failure) {
  std::unique_ptr<InputStream> in(new InputStream());
  in->file_ = file;
  in->identity_ = identity_of_descriptor(fileno(file));
  in->on_failure_ = std::move(on_failure);
  in->fill(1);
  if (in->failed_) return nullptr;
  in->opened_ = true;
  return in;
}

std::unique_ptr<InputStream> InputStream::from_bytes(std::vector<uint8_t> bytes) {
  std::unique_ptr<InputStream> in(new InputStream());
  if (!bytes.empty()) {
    in->data_.reset(new uint8_t[bytes.size()]);
    std::memcpy(in->data_.get(), bytes.data(), bytes.size());
  }
  in->held_ = in->capacity_ = bytes.size();
  return in;
}

InputStream::~InputStream() { close_file(); }

void InputStream::close_file() {
  if (file_) std::fclose(file_);
  if (fd_ >= 0) ::close(fd_);
  file_ = nullptr;
  fd_ = -1;
}

InputBuffer InputStream::release_buffer() {
  close_file();
  InputBuffer buffer{std::move(data_), capacity_};
  held_ = capacity_ = 0;
  pos_ = 0;
  return buffer;
}

void InputStream::reserve_for_file(uint64_t file_size, InputBuffer reuse) {
  if (file_size >= SIZE_MAX) return;
  const size_t want = static_cast<size_t>(file_size) + 1;
  if (reuse.data && reuse.capacity >= want) {
    data_ = std::move(reuse.data);
    capacity_ = reuse.capacity;
    return;
  }
  reuse.data.reset();  // too small: given back before the new one is taken
  uint8_t* data = new (std::nothrow) uint8_t[want];
  if (!data) return;  // read as it comes, as far as memory allows
  data_.reset(data);
  capacity_ = want;
}

bool InputStream::make_room(size_t room) {
  if (capacity_ - held_ >= room) return true;
  size_t capacity = capacity_ < kBlockSize ? kBlockSize : capacity_;
  while (capacity - held_ < room) {
    if (capacity > SIZE_MAX / 2) return false;
    capacity *= 2;
  }
  uint8_t* data = new (std::nothrow) uint8_t[capacity];
  if (!data) return false;
  if (held_) std::memcpy(data, data_.get(), held_);
  data_.reset(data);
  capacity_ = capacity;
  return true;
}

size_t InputStream::read_block(uint8_t* out, size_t n, bool& error) {
  error = false;
  if (file_) {
    const size_t got = std::fread(out, 1, n, file_);
    error = got < n && std::ferror(file_) != 0;
    return got;
  }
  for (;;) {
    const ssize_t got = ::read(fd_, out, n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) {
      error = true;
      return 0;
    }
  }
}

bool InputStream::ends_file(size_t got, size_t asked) const {
  // A stream gives all it is asked for unless the file ends. A read of a
  // regular file that comes up short once the size it had when it was
  // opened is held is its end too, which saves the read that would give
  // nothing. Anything else (a pipe, a terminal, a file whose size says
  // nothing, as those of /proc) may give less at a time and ends only when
  // a read gives nothing.
  if (file_) return got < asked;
  if (got == 0) return true;
  return regular_ && file_size_ > 0 && held_ >= file_size_ && got < asked;
}

bool InputStream::fill(uint64_t end) {
  while ((file_ || fd_ >= 0) && held_ < end) {
    // A block at a time, or what is left of the room made for the file.
    if (capacity_ == held_ && !make_room(kBlockSize)) {
      fail(ReadFailure::kNoMemory);
      break;
    }
    const size_t asked = std::min(kBlockSize, capacity_ - held_);
    bool error = false;
    const size_t got = read_block(data_.get() + held_, asked, error);
    held_ += got;
    if (error) {
      fail(ReadFailure::kReadError);
    } else if (ends_file(got, asked)) {
      close_file();
    }
  }
  return held_ >= end;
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
  return held_;
}

size_t InputStream::read_on(uint8_t* out, size_t n) {
  size_t got = 0;
  const uint8_t* bytes = take(n, got);
  if (got) std::memcpy(out, bytes, got);
  return got;
}

const uint8_t* InputStream::take(size_t n, size_t& got) {
  got = 0;
  if (n == 0) return nullptr;
  if (!held_at_pos(n)) fill(pos_ + n);
  if (pos_ >= held_) return nullptr;
  got = std::min(n, static_cast<size_t>(held_ - pos_));
  const uint8_t* bytes = data_.get() + pos_;
  pos_ += got;
  return bytes;
}

}  // namespace linker
