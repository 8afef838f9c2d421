// The run's scratch directory: every file a step makes is made here first;
// the outputs are copied into place only when every step has succeeded.
// The directory and what is in it go when the run ends.
#pragma once

#include <string>

namespace zlcc {

class Scratch {
 public:
  Scratch() = default;
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Creates the directory (under TMPDIR, else /tmp). False, with the reason,
  // when it cannot.
  bool create(std::string& why);
  // A path in a subdirectory of its own for input number `index`, so that
  // inputs of one name in different directories do not meet.
  std::string path_for(size_t index, const std::string& name) const;
  // The path of a subdirectory for zlas's run `round` of a dialect, and
  // making it.
  std::string subdirectory_name(int dialect, size_t round) const {
    return dir_ + "/zlas-" + std::to_string(dialect) + "-" + std::to_string(round);
  }
  void make_subdirectory(const std::string& path) const;
  // A path directly in the directory.
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

}  // namespace zlcc
