// The converter's process-wide state, kept in one record that the run makes
// and hands to every step.
//
// How a run ends: every step that can end the converter (an error, exit
// status 1, or option x, exit status 0) returns a [[nodiscard]] bool: true to
// go on, false when the run is over, with `exit_status` holding the status.
// Callers pass a false straight up; only run_romcv (run.h) turns it into its
// result, and main returns that. No step exits the process, so a unit test or
// a fuzz target can drive whole runs in-process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "objfmt/file_replacement.h"
#include "romcv/text_input.h"

namespace romcv {

struct ConverterState {
  // Target addresses; all arithmetic on them wraps modulo 65536.
  uint16_t image_base = 0;  // address of the image's first byte
  uint16_t corg = 0;        // from _Corg_
  uint16_t cend = 0;        // from _Cend_; 0 while no listing has supplied it
  uint16_t dorg = 0;        // from _Dorg_
  uint16_t dend = 0;        // from _Dend_

  bool lower_case = false;  // option l
  bool spaced = false;      // option s

  std::FILE* input_fd = nullptr;     // the image: binary, unbuffered
  std::FILE* output_file = nullptr;  // where the records go: a created file or `messages`

  // The record being filled.
  uint8_t record_buf[16] = {};
  uint16_t record_count = 0;
  uint16_t record_addr = 0;  // load address of the next record
  uint8_t record_type = 0;   // every data record has type 0

  std::FILE* messages = nullptr;  // standard output: every message, and the records after option '.'
  TextInput menu_input;           // standard input, read by the menu

  std::string image_name;                  // as given on the command line
  std::string base_name;                   // image_name up to the first '.' of its last component
  std::vector<std::string> listings_read;  // every listing opened so far
  // The buffer of the created output; it outlives the stream, which is
  // closed before the state goes away.
  std::vector<char> output_buffer;
  // The output file the converter created, written beside its name and put
  // there when the run ends (finish_output). After a later option '.' the
  // records go to `messages` instead and this file stays empty.
  objfmt::FileReplacement created_output;
  bool output_failed = false;  // a write to the created output failed

  int exit_status = 0;
};

// Ends the run with `status`; the message, if any, is printed by the caller.
[[nodiscard]] inline bool end_run(ConverterState& st, int status) {
  st.exit_status = status;
  return false;
}

}  // namespace romcv
