// Reading the program file and setting up the machine as the CP/M system
// leaves it for a program: page zero, the BDOS and BIOS entries, the command
// tail and default FCBs, the program at 0100h, SP with a return to 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/machine.h"

namespace zlrun {

// The program file named on the command line: the name as given, or with
// .com (or .COM) added when it has no type and the name alone is no file.
std::string program_path(const std::string& name);

// The bytes of the program, or the message why it cannot run: missing,
// unreadable, empty, too long for memory, or reaching into the BDOS.
std::optional<std::string> read_program(const std::string& path, std::vector<uint8_t>& image);

// Sets up the machine; a message when the command tail is too long.
std::optional<std::string> load_machine(Machine& m, const std::vector<uint8_t>& image,
                                        const std::vector<std::string>& arguments);

}  // namespace zlrun
