/*
 * Loads a whole file into a byte vector, reading in 64 KB chunks until fread returns nothing, so
 * the size need not be known beforehand. On failure the reason goes into `why`, and `bytes` may
 * already hold the first part of the file.
 */
#include "objfmt/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace objfmt {

namespace {

// The limit is tested after a chunk is appended: exactly 64 MB passes, one byte more fails.
constexpr size_t kLargestFile = size_t{64} << 20;

struct File {
  std::FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

}  // namespace

bool read_file(const std::string& path, Bytes& bytes, std::string& why, FileKinds kinds) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(st)) {
    why = "is a directory";
    return false;
  }
  // A missing path passes this test, so that fopen fails on it and errno supplies the reason.
  if (kinds == FileKinds::kRegularOnly && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    why = "not a regular file";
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
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  if (std::ferror(in.f)) {
    why = "read error";
    return false;
  }
  return true;
}

}  // namespace objfmt
