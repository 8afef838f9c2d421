// End-to-end runner: runs a built program in a fresh temporary directory and
// captures what it printed, its exit status and the files it left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

Bytes to_bytes(const std::string& text);
std::string to_string(const Bytes& bytes);

struct RunResult {
  int status = -1;     // exit status, or -1 when the program did not exit normally
  std::string output;  // everything written to standard output
  std::string errors;  // everything written to standard error
};

// A scratch directory that is removed when the object goes away.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

  void write(const std::string& name, const Bytes& bytes) const;
  void write(const std::string& name, const std::string& text) const;
  Bytes read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names of all regular files in the directory, sorted.
  std::vector<std::string> files() const;

  // Runs `program` with `args` in this directory. The environment is the
  // test's own with `env` added (a value of "\x01" removes the variable);
  // `input` is fed to standard input.
  RunResult run(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {}, const std::string& input = "") const;

  // Programs run from now on get at most this much address space (setrlimit
  // in the child); 0, the default, leaves the limit as it is.
  void limit_address_space(uint64_t bytes) { address_space_limit_ = bytes; }
  // Programs run from now on may write files of at most this many bytes
  // (RLIMIT_FSIZE); 0 leaves the limit as it is.
  void limit_file_size(uint64_t bytes) { file_size_limit_ = bytes; }
  // Programs run from now on write their standard output to this file (say
  // /dev/full) instead of the pipe the result is read from; empty: the pipe.
  void send_output_to(const std::string& path) { output_path_ = path; }
  // Programs run from now on run as this user and group (the test must be
  // the superuser to change them); -1 keeps the test's own.
  void run_as(int uid, int gid) {
    uid_ = uid;
    gid_ = gid;
  }

  RunResult run_linker(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) const;
  RunResult run_romcv(const std::vector<std::string>& args, const std::string& input = "") const;

 private:
  std::filesystem::path dir_;
  uint64_t address_space_limit_ = 0;
  uint64_t file_size_limit_ = 0;
  std::string output_path_;
  int uid_ = -1;
  int gid_ = -1;
};

// Marker for removing an environment variable in Sandbox::run.
inline const std::string kUnset = "\x01";

}  // namespace testsupport
