/*
 * Makes a uniquely named directory for one run, hands out paths inside it and removes it all in
 * the destructor. create must succeed before a path is asked for, since they all begin with dir_.
 */
#include "driver/scratch.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace zlcc {

Scratch::~Scratch() {
  // An empty dir_ means create never succeeded, so there is nothing to remove.
  if (dir_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

bool Scratch::create(std::string& why) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zlcc-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    why = "cannot make a scratch directory " + pattern + ": " + std::strerror(errno);
    return false;
  }
  dir_ = name.data();
  return true;
}

void Scratch::make_subdirectory(const std::string& path) const {
  std::error_code ec;
  std::filesystem::create_directory(path, ec);
}

std::string Scratch::path_for(size_t index, const std::string& name) const {
  const std::string sub = dir_ + "/" + std::to_string(index);
  std::error_code ec;
  std::filesystem::create_directory(sub, ec);
  return sub + "/" + name;
}

}  // namespace zlcc
