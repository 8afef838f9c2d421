// The output image: target addresses become positions in the output file,
// which is kept in 1 KB pages of which only a small pool is held in memory.
// The file itself is the backing store; pages go back to it in
// least-recently-used order and are read in again when needed.
#pragma once

#include <cstdint>

#include "linker/pass2/page_types.h"

namespace linker {

struct LinkContext;

constexpr int32_t kRejectedPosition = kPageCount * kPageSize;  // first position past the last page

// Gives the context a pool of `count` zeroed page buffers.
void allocate_buffers(LinkContext& ctx, int count);

void open_output(LinkContext& ctx);
void set_output_size(LinkContext& ctx, uint32_t size);
void set_address(LinkContext& ctx, uint16_t addr);
void emit_byte(LinkContext& ctx, uint16_t b);
void emit_word(LinkContext& ctx, uint16_t w);
PageBuffer* page_buffer(LinkContext& ctx, int32_t pos);
void flush_image(LinkContext& ctx);
// Closes the image and puts it in place of any earlier file of its name.
void close_output(LinkContext& ctx);

}  // namespace linker
