// An input file of the link, read as raw bytes. Positions are 32-bit or
// wider, and a seek past the end simply makes the next read come up short, as
// on a disk file.
//
// The stream holds the file's first block (64 KB) once it is read. A regular
// file larger than that is read by position beyond it: the stream holds one
// more stretch of the file, its window, and a read outside both reads the
// window anew where it begins; so a library of any size takes two blocks of
// memory, and the front, where its directory lies, is read once. Anything
// else (a pipe, a device, a file whose size says nothing) cannot be read
// again and is held in memory whole, block by block as far as reads reach: a
// file that never ends is read only as far as the link looks into it.
//
// The end of the file is the only thing that makes a read come up short on
// its own. A read error, or no memory to hold the next block, goes to the
// failure handler the moment it happens; the linker's handler ends the link
// with a message, so that no failure is ever taken for the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linker/file_identity.h"

namespace linker {

enum class ReadFailure { kNoMemory, kReadError };

// The memory an input stream reads into. A stream that is done hands it on to
// the next one, so that pages once touched are used again.
struct InputBuffer {
  std::unique_ptr<uint8_t[]> data;
  size_t capacity = 0;
};

class InputStream {
 public:
  // Called at most once per stream, with the reason the file could not be
  // read further. When it returns, the stream reads as ended there: what it
  // holds can still be read, nothing more.
  using FailureHandler = std::function<void(ReadFailure)>;

  // Null when the file cannot be opened or its first block cannot be read
  // (a directory, say); no memory for the first block goes to the handler.
  // The file is read with the system's own calls, a block at a time into
  // the stream's memory; a regular file ends at the first read that comes
  // up short once the size it had when opened is reached.
  // `reuse` is memory to read into, when it is large enough. `known_size`,
  // when not 0, is the size an earlier open of the file found it a regular
  // file of: the file is read as one of that size without asking the system
  // again (a file that changed since reads as far as it goes, as any file).
  static std::unique_ptr<InputStream> open(const std::string& path, FailureHandler on_failure = {},
                                           InputBuffer reuse = {}, uint64_t known_size = 0);
  // Reads from a stream that is already open, and closes it in the end.
  static std::unique_ptr<InputStream> open(std::FILE* file, FailureHandler on_failure = {});
  static std::unique_ptr<InputStream> from_bytes(std::vector<uint8_t> bytes);
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // The length of the file; reads on to its end.
  uint64_t size();
  uint64_t tell() const { return pos_; }
  void seek(uint64_t pos) { pos_ = pos; }

  // Copies up to n bytes to out and returns how many there were.
  size_t read(uint8_t* out, size_t n) {
    if (const uint8_t* held = held_at_pos(n)) {
      std::memcpy(out, held, n);
      pos_ += n;
      return n;
    }
    return read_on(out, n);
  }
  // The next n bytes when the stream holds them all already (nothing is read
  // and the position stays); else null.
  const uint8_t* peek_held(size_t n) const { return held_at_pos(n); }
  void skip(size_t n) { pos_ += n; }
  // Reads as read() does, but leaves the bytes where the stream holds them:
  // `got` tells how many there were, and the bytes stay valid until the
  // stream reads again.
  const uint8_t* take(size_t n, size_t& got) {
    if (const uint8_t* held = held_at_pos(n)) {
      got = n;
      pos_ += n;
      return held;
    }
    return take_on(n, got);
  }
  // One byte, or -1 at the end of the file.
  int get() {
    const uint64_t offset = pos_ - view_start_;  // wraps round below the view
    if (offset < view_size_) {
      ++pos_;
      return view_[offset];
    }
    return get_on();
  }
  // Whether a read error or a failed allocation stopped the reading (seen
  // only when the handler returned).
  bool failed() const { return failed_; }
  // Gives up the stream's memory, for the next stream; the stream holds no
  // bytes after it and reads no more.
  InputBuffer release_buffer();
  // The bytes the stream holds from the start of the file (its first block,
  // or as much of it as was read): a look at them reads nothing more.
  const uint8_t* held_bytes() const { return data_.get(); }
  size_t held_size() const { return held_; }
  // The file on disk the stream was opened on; none for bytes in memory or
  // a stream with no file behind it.
  const std::optional<FileIdentity>& identity() const { return identity_; }
  // The size of a regular file when it was opened; 0 for anything else, or
  // a size that says nothing.
  uint64_t regular_size() const { return regular_ ? file_size_ : 0; }

 private:
  InputStream() = default;
  // The n bytes at the position, when all of them are held already; else null.
  const uint8_t* held_at_pos(size_t n) const {
    const uint64_t offset = pos_ - view_start_;
    return n != 0 && offset <= view_size_ && n <= view_size_ - offset ? view_ + offset : nullptr;
  }
  // read(), get() and take() of bytes not all held yet: read the file on as
  // far as they reach.
  size_t read_on(uint8_t* out, size_t n);
  int get_on();
  const uint8_t* take_on(size_t n, size_t& got);
  // Makes the bytes from `at` on, n of them or as many as the file has,
  // held and shown; returns them, `got` telling how many.
  const uint8_t* hold(uint64_t at, size_t n, size_t& got);
  // Reads blocks of the front from the file until `end` bytes are held or
  // the file ends (a windowed file: or the front is full); true when `end`
  // bytes are held.
  bool fill(uint64_t end);
  // Reads the window anew from `at` on, as much as it takes, until n bytes
  // are held or the file ends. Without memory for n bytes, or once the file
  // can no longer be read, the window stays as it was.
  void fill_window(uint64_t at, size_t n);
  // Reads up to n bytes of the file into out, at the file's own offset, or
  // at `at` when it is given; `error` tells a read error (the bytes before it
  // are counted).
  size_t read_block(uint8_t* out, size_t n, bool& error, std::optional<uint64_t> at = std::nullopt);
  // Whether a read that gave `got` of the `asked` bytes and reached `reached`
  // bytes into the file met the end of the file.
  bool ends_file(size_t got, size_t asked, uint64_t reached) const;
  // A regular file's bytes are known before they are read: room for all of
  // them and one more (so that the read that meets the end comes up short),
  // or for the front and a window of a larger file, is made at once, if
  // there is memory for it.
  void reserve_for_file(uint64_t file_size, InputBuffer reuse);
  // Stops reading the file for `why` and tells the handler.
  void fail(ReadFailure why);
  void close_file();
  // Whether the file can still be read.
  bool reading() const { return file_ || fd_ >= 0; }
  // The front, or the window, is what the inline reads look at.
  void show_front() {
    window_shown_ = false;
    view_ = data_.get();
    view_start_ = 0;
    view_size_ = held_;
  }
  void show_window() {
    window_shown_ = true;
    view_ = window_;
    view_start_ = window_start_;
    view_size_ = window_held_;
  }
  // After the memory moved or more of it was read.
  void refresh_view() { window_shown_ ? show_window() : show_front(); }

  // Makes room for at least `room` more bytes behind those held; false when
  // there is no memory for them.
  bool make_room(size_t room);

  // The file's bytes from its start, as far as read: held_ of them, in a
  // buffer of capacity_ bytes that is read into directly. A windowed file's
  // front is its first block; the window lies behind it in the same buffer.
  std::unique_ptr<uint8_t[]> data_;
  size_t held_ = 0;
  size_t capacity_ = 0;
  uint64_t pos_ = 0;
  // A windowed file: the window holds window_held_ bytes of the file from
  // window_start_ on.
  bool windowed_ = false;
  uint8_t* window_ = nullptr;
  uint64_t window_start_ = 0;
  size_t window_held_ = 0;
  uint64_t end_ = UINT64_MAX;  // a windowed file's length, once a read met its end
  // What get() and held_at_pos() look at: view_size_ bytes of the file from
  // view_start_ on, the front's or the window's.
  const uint8_t* view_ = nullptr;
  uint64_t view_start_ = 0;
  size_t view_size_ = 0;
  bool window_shown_ = false;
  // The file while it is read: a descriptor (opened by path) or a stream
  // given by the caller; neither once the end of a file held whole was met,
  // or a read failed.
  int fd_ = -1;
  std::FILE* file_ = nullptr;
  bool regular_ = false;    // fd_ is a regular file
  uint64_t file_size_ = 0;  // its size when it was opened (0 says nothing)
  std::optional<FileIdentity> identity_;
  bool failed_ = false;  // a read failed rather than met the end
  bool opened_ = false;  // open() has read the first block
  FailureHandler on_failure_;
};

}  // namespace linker
