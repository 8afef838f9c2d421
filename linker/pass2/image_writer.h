// The output image: target addresses become positions in the output file,
// which is kept in 1 KB pages of which only a small pool is held in memory.
// The file itself is the backing store; pages go back to it in
// least-recently-used order and are read in again when needed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linker/link_context.h"
#include "linker/pass2/page_types.h"

namespace linker {

constexpr int32_t kRejectedPosition = kPageCount * kPageSize;  // first position past the last page

// Gives the context a pool of `count` zeroed page buffers.
void allocate_buffers(LinkContext& ctx, int count);

void open_output(LinkContext& ctx);
void set_output_size(LinkContext& ctx, uint32_t size);
void set_address(LinkContext& ctx, uint16_t addr);
// emit_byte where the position is past the end of the file, outside the
// pages, or in a page not held.
void store_byte(LinkContext& ctx, uint16_t b);
// Stores a byte at the output position and moves on, the address with it.
// The common case, a position in a page held in memory, is taken here; every
// other goes to store_byte.
inline void emit_byte(LinkContext& ctx, uint16_t b) {
  const int32_t pos = ctx.out_pos;
  PageBuffer* buffer = static_cast<uint32_t>(pos) < ctx.output_size ? ctx.page_table[pos >> 10].buffer : nullptr;
  if (!buffer) return store_byte(ctx, b);
  buffer->data[pos & (kPageSize - 1)] = static_cast<uint8_t>(b & 0xFF);
  ctx.out_pos = pos + 1;
  buffer->stamp = ctx.use_clock;
  ctx.use_clock = static_cast<uint16_t>(ctx.use_clock + 1);
  ctx.pc = static_cast<uint16_t>(ctx.pc + 1);
}
inline void emit_word(LinkContext& ctx, uint16_t w) {
  emit_byte(ctx, static_cast<uint16_t>(w & 0xFF));
  emit_byte(ctx, static_cast<uint16_t>(w >> 8));
}
// Stores n bytes as n calls of emit_byte would. A run that lies within one
// page held in memory is stored in one piece: the buffer's stamp is the clock
// of its last byte, as byte by byte.
inline void emit_bytes(LinkContext& ctx, const uint8_t* bytes, size_t n) {
  const int32_t pos = ctx.out_pos;
  const size_t in_page = static_cast<size_t>(pos & (kPageSize - 1));
  PageBuffer* buffer = n > 0 && static_cast<uint32_t>(pos) < ctx.output_size && ctx.output_size - pos >= n &&
                               in_page + n <= static_cast<size_t>(kPageSize)
                           ? ctx.page_table[pos >> 10].buffer
                           : nullptr;
  if (!buffer) {
    for (size_t i = 0; i < n; ++i) emit_byte(ctx, bytes[i]);
    return;
  }
  for (size_t i = 0; i < n; ++i) buffer->data[in_page + i] = bytes[i];
  ctx.out_pos = pos + static_cast<int32_t>(n);
  buffer->stamp = static_cast<uint16_t>(ctx.use_clock + n - 1);
  ctx.use_clock = static_cast<uint16_t>(ctx.use_clock + n);
  ctx.pc = static_cast<uint16_t>(ctx.pc + n);
}
PageBuffer* page_buffer(LinkContext& ctx, int32_t pos);
void flush_image(LinkContext& ctx);
// Closes the image and puts it in place of any earlier file of its name.
void close_output(LinkContext& ctx);

}  // namespace linker
