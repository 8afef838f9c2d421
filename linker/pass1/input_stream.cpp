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

// A block: what one read asks for, the front of a windowed file, and the
// least its window holds.
constexpr size_t kBlockSize = 65536;
// What a read of the window after a jump asks for at least.
constexpr size_t kJumpRead = 4096;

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
  in->show_front();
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
  window_ = nullptr;
  window_start_ = 0;
  window_held_ = 0;
  show_front();
  return buffer;
}

void InputStream::reserve_for_file(uint64_t file_size, InputBuffer reuse) {
  // A file that a block holds with one byte to spare is held whole; a larger
  // one is read by position beyond its first block.
  windowed_ = file_size >= kBlockSize;
  if (!windowed_ && file_size >= SIZE_MAX) return;
  const size_t want = windowed_ ? 2 * kBlockSize : static_cast<size_t>(file_size) + 1;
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

size_t InputStream::read_block(uint8_t* out, size_t n, bool& error, std::optional<uint64_t> at) {
  error = false;
  if (file_) {
    const size_t got = std::fread(out, 1, n, file_);
    error = got < n && std::ferror(file_) != 0;
    return got;
  }
  for (;;) {
    const ssize_t got = at ? ::pread(fd_, out, n, static_cast<off_t>(*at)) : ::read(fd_, out, n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) {
      error = true;
      return 0;
    }
  }
}

bool InputStream::ends_file(size_t got, size_t asked, uint64_t reached) const {
  // A stream gives all it is asked for unless the file ends. A read of a
  // regular file that comes up short once the size it had when it was
  // opened is reached is its end too, which saves the read that would give
  // nothing. Anything else (a pipe, a terminal, a file whose size says
  // nothing, as those of /proc) may give less at a time and ends only when
  // a read gives nothing.
  if (file_) return got < asked;
  if (got == 0) return true;
  return regular_ && file_size_ > 0 && reached >= file_size_ && got < asked;
}

bool InputStream::fill(uint64_t end) {
  // The front of a windowed file is its first block.
  const uint64_t front = windowed_ ? kBlockSize : UINT64_MAX;
  while (reading() && held_ < end && held_ < front) {
    // A block at a time, or what is left of the room made for the file.
    if (capacity_ == held_ && !make_room(kBlockSize)) {
      fail(ReadFailure::kNoMemory);
      break;
    }
    const size_t asked = static_cast<size_t>(std::min<uint64_t>({kBlockSize, capacity_ - held_, front - held_}));
    bool error = false;
    const size_t got = read_block(data_.get() + held_, asked, error);
    held_ += got;
    if (error) {
      fail(ReadFailure::kReadError);
    } else if (ends_file(got, asked, held_)) {
      // The whole file is held: it is read no more.
      end_ = held_;
      close_file();
    }
  }
  refresh_view();
  return held_ >= end;
}

void InputStream::fill_window(uint64_t at, size_t n) {
  if (!reading()) return;
  if (capacity_ < kBlockSize + n) {
    // Room for the front and a window of n bytes, the front moved over.
    const size_t capacity = kBlockSize + std::max(n, kBlockSize);
    uint8_t* data = new (std::nothrow) uint8_t[capacity];
    if (!data) {
      fail(ReadFailure::kNoMemory);
      return;
    }
    if (held_) std::memcpy(data, data_.get(), held_);
    data_.reset(data);
    capacity_ = capacity;
  }
  // A read that goes on from the window reads as much as the window holds,
  // so that the reads that follow find their bytes in it. After a jump (a
  // read behind the window or far ahead of it) only what the read needs, at
  // least a page, is read, so that a walk that goes back and forth across a
  // large file reads little at each step.
  const size_t room = capacity_ - kBlockSize;
  const bool goes_on = !window_ || (at >= window_start_ && at - window_start_ <= window_held_ + kBlockSize);
  const size_t want = goes_on ? room : std::min(room, std::max(n, kJumpRead));
  window_ = data_.get() + kBlockSize;
  window_start_ = at;
  window_held_ = 0;
  while (window_held_ < n) {
    const size_t asked = want - window_held_;
    bool error = false;
    const size_t got = read_block(window_ + window_held_, asked, error, at + window_held_);
    window_held_ += got;
    if (error) {
      fail(ReadFailure::kReadError);
      break;
    }
    if (ends_file(got, asked, at + window_held_)) {
      end_ = at + window_held_;
      break;
    }
  }
  refresh_view();
}

const uint8_t* InputStream::hold(uint64_t at, size_t n, size_t& got) {
  got = 0;
  const uint64_t end = at > UINT64_MAX - n ? UINT64_MAX : at + n;
  if (!windowed_ || end <= kBlockSize || end_ <= held_) {
    // The front: the file held whole, or its first block.
    fill(end);
    show_front();
    if (at >= held_) return nullptr;
    got = static_cast<size_t>(std::min<uint64_t>(n, held_ - at));
    return data_.get() + at;
  }
  const bool in_window = window_ && at >= window_start_ && end - window_start_ <= window_held_;
  if (!in_window && at < end_) fill_window(at, n);
  show_window();
  if (!window_ || at < window_start_ || at - window_start_ >= window_held_) return nullptr;
  got = static_cast<size_t>(std::min<uint64_t>(n, window_held_ - (at - window_start_)));
  return window_ + (at - window_start_);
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
  if (!windowed_ || end_ <= held_) return held_;
  // Read on behind what is held until the end is met, or reading stops.
  uint64_t reached = std::max<uint64_t>(held_, window_start_ + window_held_);
  while (end_ == UINT64_MAX && reading()) {
    fill_window(reached, 1);
    if (window_start_ != reached || window_held_ == 0) break;
    reached = window_start_ + window_held_;
  }
  return end_ != UINT64_MAX ? end_ : reached;
}

size_t InputStream::read_on(uint8_t* out, size_t n) {
  size_t got = 0;
  const uint8_t* bytes = take_on(n, got);
  if (got) std::memcpy(out, bytes, got);
  return got;
}

int InputStream::get_on() {
  size_t got = 0;
  const uint8_t* byte = hold(pos_, 1, got);
  if (!got) return -1;
  ++pos_;
  return *byte;
}

const uint8_t* InputStream::take_on(size_t n, size_t& got) {
  got = 0;
  if (n == 0) return nullptr;
  const uint8_t* bytes = hold(pos_, n, got);
  pos_ += got;
  return bytes;
}

}  // namespace linker
