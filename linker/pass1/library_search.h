// Library search: the directory of a library is walked once, front to back,
// and exactly the modules that define a name the link still waits for are
// loaded.
#pragma once

#include <cstdint>

#include "objfmt/library.h"

namespace linker {

struct LinkContext;

using objfmt::kDirectoryBlockSize;
using objfmt::kDirectoryEntries;
using objfmt::kDirectoryEntrySize;
using objfmt::kLibraryBlockSize;

// Searches the library that is the current input.
void search_library(LinkContext& ctx);

}  // namespace linker
