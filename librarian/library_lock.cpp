/*
 * Turns a library path into an exclusive flock on the directory that holds the file. The links are
 * resolved first, then the parent directory is opened, and its descriptor ends up owned by the
 * returned LibraryLock.
 */
#include "librarian/library_lock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "objfmt/file_replacement.h"

namespace zlar {

LibraryLock::~LibraryLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the directory lets the lock go
}

LibraryLock lock_library(objfmt::ToolMessages& msg, const std::string& library) {
  std::string target, why;
  if (!objfmt::resolve_links(library, target, why)) msg.fail(library + ": " + why);
  const size_t slash = target.rfind('/');
  // A bare "a.lib" gives ".", "/a.lib" gives "/", and "lib/a.lib" gives "lib".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) msg.fail(library + ": cannot lock its directory: " + std::strerror(errno));
  int r;
  while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (r != 0) {
    // close may change errno, so the reason is kept first.
    const int e = errno;
    ::close(fd);
    msg.fail(library + ": cannot lock its directory: " + std::strerror(e));
  }
  return LibraryLock(fd);
}

}  // namespace zlar
