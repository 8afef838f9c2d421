// A file on disk as the system knows it: its device and inode number, the
// same however a path to it is spelt (another directory, a hard link, a
// symbolic link). Taken from the open file itself, it is the file that was
// read, even if its name is given to another file later. Only regular files
// and directories have one here: a device, a pipe or a socket is no file an
// output could replace, and is never taken for one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace linker {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file descriptor; none when it has no file behind
// it. `regular`, when given, tells whether it is a regular file, and `size`
// the size of a regular file.
std::optional<FileIdentity> identity_of_descriptor(int fd, bool* regular = nullptr, uint64_t* size = nullptr);
// The identity of the file a path names now; none when it names nothing.
std::optional<FileIdentity> identity_of_path(const std::string& path);

}  // namespace linker
