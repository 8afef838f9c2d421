// Whole files, dumped: an object file or root-symbol module module by
// module, a library directory block by directory block and then its
// modules. The short form lists only the global names, like nm.
#pragma once

#include <cstdio>
#include <string>

#include "objfmt/tool_messages.h"

namespace zldump {

// Each writes to `out` and reports a damaged file through `msg` (with the
// file's name and the place); the dump goes as far as the file allows.
void dump_file(std::FILE* out, objfmt::ToolMessages& msg, const std::string& path);
void list_names(std::FILE* out, objfmt::ToolMessages& msg, const std::string& path, bool name_files);

}  // namespace zldump
