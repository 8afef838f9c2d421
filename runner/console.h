// The console: standard input and output. A line feed read becomes a
// carriage return, as a terminal's Enter key gives it; the end of the input,
// or a Ctrl-Z (1Ah) in it, ends the input for good, and from then on every
// read gives 1Ah. Output passes through unchanged. On a terminal, input is
// taken key by key without the terminal's own echo while the program runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace zlrun {

class Console {
 public:
  Console(int input_fd, std::FILE* output);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The next character, waiting for it; 1Ah once the input has ended.
  uint8_t read();
  // A character waits (a Ctrl-Z not yet read counts as one).
  bool ready();

  void write(uint8_t c);
  // Output written so far goes out; false when it could not be written.
  bool flush();
  // Why the output could not be written ("No space left on device"), once it could not.
  std::optional<std::string> write_failure() const { return write_failure_; }

 private:
  std::optional<uint8_t> fetch(bool wait);
  void raw_terminal();

  int fd_;
  std::FILE* output_;
  std::optional<uint8_t> pending_;
  bool ended_ = false;
  bool terminal_ = false;
  std::string saved_modes_;  // the terminal's modes, restored at the end
  std::optional<std::string> write_failure_;
};

}  // namespace zlrun
