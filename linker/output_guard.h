// Outputs never replace inputs: every file the link reads is recorded by its
// identity on disk when it is opened, and before the image, the listing or
// the root-symbol module is created its name is looked up once and compared
// with those identities.
#pragma once

#include <string>

#include "linker/file_identity.h"

namespace linker {

struct LinkContext;

// Whether `path` is the same file on disk as one the link has read (an object
// file, a library, a root-symbol module or an option file), however either
// name is spelt.
bool names_file_read(const LinkContext& ctx, const std::string& path);

// Records a file the link has opened for reading.
void record_file_read(LinkContext& ctx, const FileIdentity& id);

// Whether the two paths name one existing file on disk.
bool same_file(const std::string& a, const std::string& b);

}  // namespace linker
