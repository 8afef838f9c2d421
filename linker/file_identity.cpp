/*
 * Both lookups pass their stat result through one filter, so a descriptor and a path that reach
 * the same file give equal identities.
 */
#include "linker/file_identity.h"

#include <sys/stat.h>

namespace linker {

namespace {

std::optional<FileIdentity> identity_of(const struct stat& st) {
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

std::optional<FileIdentity> identity_of_descriptor(int fd, bool* regular, uint64_t* size) {
  struct stat st;
  // Set before any check, so a bad descriptor or a failed fstat leaves false and 0, not the
  // caller's old values.
  if (regular) *regular = false;
  if (size) *size = 0;
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  if (regular) *regular = S_ISREG(st.st_mode);
  if (size && S_ISREG(st.st_mode) && st.st_size > 0) *size = static_cast<uint64_t>(st.st_size);
  return identity_of(st);
}

std::optional<FileIdentity> identity_of_path(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return identity_of(st);
}

}  // namespace linker
