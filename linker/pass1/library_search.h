// Library search: the directory of a library is walked once, front to back,
// and exactly the modules that define a name the link still waits for are
// loaded.
#pragma once

#include <cstdint>

namespace linker {

struct LinkContext;

constexpr uint32_t kLibraryBlockSize = 128;
constexpr uint32_t kDirectoryBlockSize = 1024;
constexpr int kDirectoryEntries = 102;
constexpr int kDirectoryEntrySize = 10;

// Searches the library that is the current input.
void search_library(LinkContext& ctx);

}  // namespace linker
