// The run of zlas: the command line, the assembly, the files it writes.
#pragma once

#include <string>
#include <vector>

namespace zlas {

// Returns the exit status: 0 after a clean assembly, 1 otherwise.
int run_zlas(const std::vector<std::string>& args);

}  // namespace zlas
