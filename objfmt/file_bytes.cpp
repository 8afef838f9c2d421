#include "objfmt/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace objfmt {

namespace {

constexpr size_t kLargestFile = size_t{64} << 20;

struct File {
  std::FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

}  // namespace

bool read_file(const std::string& path, Bytes& bytes, std::string& why) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    why = "is a directory";
    return false;
  }
  File in{std::fopen(path.c_str(), "rb")};
  if (!in.f) {
    why = std::strerror(errno);
    return false;
  }
  bytes.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in.f)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + n);
    // No object file or library comes near this; a device that never ends does.
    if (bytes.size() > kLargestFile) {
      why = "file too large";
      return false;
    }
  }
  if (std::ferror(in.f)) {
    why = "read error";
    return false;
  }
  return true;
}

bool replace_file(const std::string& path, const Bytes& bytes, std::string& why) {
  // A name of our own beside the target, so that the rename stays within one
  // file system and never replaces anything but the target.
  std::string temp;
  File out{nullptr};
  for (int attempt = 0; attempt < 1000 && !out.f; ++attempt) {
    temp = path + ".new" + std::to_string(attempt);
    out.f = std::fopen(temp.c_str(), "wbx");
    if (!out.f && errno != EEXIST) break;
  }
  if (!out.f) {
    why = std::string("cannot create a new file beside it: ") + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.f) == bytes.size();
  const bool closed = std::fclose(out.f) == 0;
  out.f = nullptr;
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(temp, ec);
    why = "write error (disk full?)";
    return false;
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    why = "cannot rename the new file over it: " + ec.message();
    return false;
  }
  return true;
}

}  // namespace objfmt
