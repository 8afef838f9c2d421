// The output file's page table and the pool of page buffers.
#pragma once

#include <cstdint>

namespace linker {

constexpr int kPageSize = 1024;
constexpr int kPageCount = 128;  // the output file stays below 128 KB
constexpr int kMaxBuffers = 30;

struct PageBuffer {
  uint16_t page = 0;    // page number held
  uint16_t length = 0;  // copy of the page's length; 0 while never given a page
  uint16_t stamp = 0;   // use_clock when a byte was last stored here
  uint8_t data[kPageSize] = {};
};

struct PageEntry {
  PageBuffer* buffer = nullptr;  // the buffer that holds the page now, or none
  uint16_t length = 0;           // bytes of the page in the file; 0 = never brought into memory
};

}  // namespace linker
