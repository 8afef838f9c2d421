// The BDOS: the system calls a program makes through the jump at 0005h, with
// the function number in C and its argument in DE (or E), the result in A and
// L (and B, H), served on the console and the host files. The BIOS entries
// of the jump table at FF00h that a program may call directly are served
// here too: the warm boot and the console.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "runner/console.h"
#include "runner/host_files.h"
#include "runner/machine.h"
#include "runner/stop.h"

namespace zlrun {

class Bdos {
 public:
  // Warnings and, when `trace` is set, one line per call go to `err`.
  Bdos(Machine& m, Console& console, HostFiles& files, std::FILE* err, bool trace);

  // Serves the call the program counter stands at (the BDOS entry); nothing
  // when the program goes on, else how the run ends.
  std::optional<Stop> call();
  // Serves BIOS entry `index` (0 cold boot, 1 warm boot, 2 to 4 console).
  std::optional<Stop> bios(unsigned index);

  // The name of a function, e.g. "open file" for 15.
  static const char* function_name(unsigned function);

 private:
  void set_result(uint8_t a, uint8_t h = 0);
  void read_line(uint16_t buffer);
  void print_string(uint16_t addr);

  Machine& m_;
  Console& console_;
  HostFiles& files_;
  std::FILE* err_;
  bool trace_;
  uint8_t user_ = 0;
};

}  // namespace zlrun
