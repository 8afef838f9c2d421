// How every program of the tool chain writes an output file: the new
// contents go to a temporary beside the target and are renamed over it only
// when complete, so that a failure at any point (a full disk, a file-size
// limit, a signal) leaves the old file as it was and no temporary behind.
//
// - A symbolic link is followed to the file it names (the link stays a link,
//   and the file it names gets the new contents).
// - The new file keeps the old one's permission bits (and, where the system
//   lets us, its owner). A file we may not write (mode 444 for its owner) is
//   not replaced: the run fails with "Permission denied", as a shell
//   redirection would, and the file stays as it is.
// - Hard links: the name given gets the new file; other names of the old file
//   keep the old contents. Writing in place instead would leave every name
//   with half a file when the disk fills.
// - A target that is not a regular file (a device, a FIFO) is written in
//   place and never removed; so is a name under /proc or /dev/fd (an open file
//   of the process, such as /dev/stdout). A directory is refused.
// - A temporary is removed on every signal that can be caught; SIGXFSZ is
//   ignored while one exists, so that a file-size limit makes a write fail
//   and the run report it like a full disk.
#pragma once

#include <sys/types.h>
#include <cstdio>
#include <string>

#include "objfmt/records.h"

namespace objfmt {

// `path` with its chain of symbolic links followed to the end: the file a
// write to `path` lands in (it may not exist yet). False, with a reason, when
// the chain loops or cannot be read.
bool resolve_links(const std::string& path, std::string& target, std::string& why);

class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement() { discard(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Opens the new contents of `path` for writing (and reading back, for a
  // writer that uses its output as backing store). False, with a reason, when
  // the target may not or cannot be replaced; nothing has changed then.
  bool open(const std::string& path, std::string& why);
  std::FILE* stream() const { return stream_; }
  bool is_open() const { return stream_ != nullptr; }

  // Puts what was written in place of the target. False, with a reason, when
  // a write, the close or the rename failed; the old file is then as it was
  // and the temporary is gone.
  bool commit(std::string& why);
  // After a failed commit: whether writing the contents failed (a full disk,
  // a file-size limit), rather than putting them in place.
  bool write_failed() const { return write_failed_; }
  // Throws away what was written; the target is untouched.
  void discard();

 private:
  bool open_staging(std::string& why);
  bool open_in_place(std::string& why);

  std::string target_;  // the file that gets the contents, links followed
  std::string temp_;    // the temporary beside it; empty when staged elsewhere
  std::FILE* stream_ = nullptr;
  bool in_place_ = false;  // a device or FIFO: written as it stands
  bool write_failed_ = false;
  bool had_old_ = false;
  mode_t old_mode_ = 0;
  uid_t old_uid_ = 0;
  gid_t old_gid_ = 0;
  int slot_ = -1;  // where the signal clean-up knows the temporary
};

// The whole of `bytes` as the new contents of `path`, through a
// FileReplacement. False, with a reason; the old file is then as it was.
bool replace_file(const std::string& path, const Bytes& bytes, std::string& why);

// After a failed run: removes the output `path` would have received, when that
// is a regular file (links followed, the link itself left alone). A device, a
// FIFO or a directory is never removed.
void remove_stale_output(const std::string& path);

// Whether `a` and `b` name one existing file, however either is spelt.
bool same_file(const std::string& a, const std::string& b);

}  // namespace objfmt
