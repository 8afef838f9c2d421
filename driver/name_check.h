// The long names of a link checked against each other: every object file
// and library may have a map of its long C names beside it (prog.o ->
// prog.names, c.lib -> c.names); two different names stored alike anywhere
// in the link are an error naming both and their files.
#pragma once

#include "driver/build.h"

namespace zlcc {

// False, after a message for each collision, when two names collide.
bool check_long_names(const Build& b, const std::vector<std::string>& extra_inputs);

}  // namespace zlcc
