// Sizes in the first pass.
#include "asm/size_counter.h"

#include <algorithm>

namespace zlas {

// As many bytes as the second pass writes: it stops at the end of the 64K.
void SizeCounter::fill(uint32_t count, const Value&, int) {
  if (count == 0) return;
  const uint32_t pc = a_.segments.current().pc;
  a_.advance(std::min(count, pc >= kSegmentLimit ? 1 : kSegmentLimit - pc));
}

}  // namespace zlas
