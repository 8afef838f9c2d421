// What the console command processor leaves for a program: the command tail
// at 0080h (a count, then the arguments upper-cased, each after a space, then
// a zero) and the default FCBs at 005Ch and 006Ch made from the first two
// words of that tail (drive, name and type; '*' fills the rest of its field
// with '?').
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zlrun {

using Fcb = std::array<uint8_t, 16>;  // the part of an FCB an argument fills

// The tail as it lies at 0080h, count byte first; nothing when it does not
// fit into the 128 bytes (127 characters at most).
std::optional<std::vector<uint8_t>> command_tail(const std::vector<std::string>& arguments);

// The words of a tail (as command_tail makes it), split at spaces.
std::vector<std::string> tail_words(const std::vector<uint8_t>& tail);

// The FCB an argument fills: drive 0 (current) or 1 to 16 from "X:", the
// name and type padded with spaces, the rest zero. An empty word gives the
// blank FCB.
Fcb fill_fcb(const std::string& word);

}  // namespace zlrun
