// A library is changed by one run at a time: `r` and `d` read the library,
// change it and write it anew, and two such runs side by side would each
// write their own update over the other's. The lock is taken on the directory
// that holds the library (links followed), because the library file itself
// is replaced by a new one and a lock on it would be lost with it; it holds
// until the run ends, and a second run waits for it.
#pragma once

#include <string>

#include "objfmt/tool_messages.h"

namespace zlar {

class LibraryLock {
 public:
  explicit LibraryLock(int fd) : fd_(fd) {}
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;
  LibraryLock(LibraryLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ~LibraryLock();

 private:
  int fd_;
};

// Waits for the lock of `library`; a directory that cannot be opened or
// locked ends the run.
LibraryLock lock_library(objfmt::ToolMessages& msg, const std::string& library);

}  // namespace zlar
