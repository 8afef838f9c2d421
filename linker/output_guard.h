// Outputs never replace inputs: before the image, the listing or the
// root-symbol module is created, its path is compared with every file the
// link has read.
#pragma once

#include <string>

namespace linker {

struct LinkContext;

// Whether `path` is the same file on disk as one the link has read (an object
// file, a library, a root-symbol module or an option file), however either
// name is spelt.
bool names_file_read(const LinkContext& ctx, const std::string& path);

// Whether the two paths name one existing file on disk.
bool same_file(const std::string& a, const std::string& b);

}  // namespace linker
