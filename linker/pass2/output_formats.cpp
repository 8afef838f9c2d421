/*
 * Picks a set of hooks from the output name and runs the image through them. select_format must
 * come first: it stores the open and close hooks and settles the base address, which the open hook
 * turns into the offset from addresses to file positions. Once the modules are loaded,
 * finish_output patches the last words, lets the close hook add its jump or header and flush the
 * pages, then commits the file.
 */
#include "linker/pass2/output_formats.h"

#include <cstdio>
#include <cstring>

#include "linker/diagnostics.h"
#include "linker/link_context.h"
#include "linker/pass2/image_writer.h"

namespace linker {

namespace {

constexpr uint16_t kJumpOpcode = 0xC3;
constexpr uint16_t kCallOpcode = 0xCD;
constexpr uint16_t kOverlayMagic = 0x00F1;
constexpr uint32_t kOverlayHeaderSize = 10;
constexpr size_t kMaxExtension = 9;

const OutputFormat format_table[] = {
    {0, 1, "com", com_select, com_open, com_close},
    {0, 1, "ovr", ovr_select, ovr_open, ovr_close},
};

constexpr uint16_t kJumpSize = 3;

// The com format writes its start-up jump only when the code leaves room
// for it at the base.
bool writes_start_jump(const LinkContext& ctx) {
  // With base 0x100, a code origin of 0x103 gets the jump and 0x102 does not.
  return ctx.code_origin >= static_cast<uint16_t>(ctx.base_address + kJumpSize);
}

// An entry point of 0 counts as none given.
uint16_t entry_address(const LinkContext& ctx) { return ctx.entry_point ? ctx.entry_point : ctx.code_origin; }

void set_bases(LinkContext& ctx, uint32_t header_length) {
  // set_address adds these to an address to get its file position. An overlay at base 0x4000 with
  // a 10-byte header gets -0x3FF6, so address 0x4000 lands at position 10.
  ctx.cbase = static_cast<int32_t>(header_length) - static_cast<int32_t>(ctx.base_address);
  ctx.dbase = ctx.cbase;
}

// The extension of a name as the format table matches it: the characters
// after the last '.', lower-cased, at most 9 kept.
std::string format_extension(const std::string& output_name) {
  size_t dot = output_name.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string ext = output_name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // At most 9 characters are kept, so a longer extension matches no row.
  if (ext.size() > kMaxExtension) ext.resize(kMaxExtension);
  return ext;
}

}  // namespace

void select_format(LinkContext& ctx) {
  std::string ext = format_extension(ctx.output_name);
  for (const OutputFormat& row : format_table) {
    if (ext != row.extension) continue;
    ctx.open_hook = row.open_hook;
    ctx.close_hook = row.close_hook;
    ctx.format_id = row.format_id;
    ctx.cpu_id = row.cpu_id;
    row.select_hook(ctx);
    verbose(ctx, "Format '%s' (%d),  Cpuid: %d", ext.c_str(), ctx.format_id, ctx.cpu_id);
    return;
  }
  ctx.open_hook = image_open;
  ctx.close_hook = flush_image;
  if (!ctx.code_given) {
    ctx.code_origin = ctx.base_address;
    ctx.code_given = true;
  }
  verbose(ctx, "Format '%s' not matched in table. Image used.", ext.c_str());
}

void com_select(LinkContext& ctx) {
  if (!ctx.base_given) ctx.base_address = 0x100;
  ctx.call_opcode = kCallOpcode;
  // finish_output adds this sum to udata_end, so the hook must run just once per link.
  ctx.plus_d_value = static_cast<uint16_t>(ctx.plus_d_value + ctx.plus_c_value);
}

void com_open(LinkContext& ctx) {
  set_output_size(ctx, ctx.image_size);
  set_bases(ctx, 0);
}

void com_close(LinkContext& ctx) {
  if (writes_start_jump(ctx)) {
    ctx.cur_segment = 0;
    // The base maps to file position 0, so an entry of 0x0105 makes the file begin C3 05 01.
    set_address(ctx, ctx.base_address);
    emit_byte(ctx, kJumpOpcode);
    emit_word(ctx, entry_address(ctx));
  }
  flush_image(ctx);
}

bool start_jump_covers_data(const LinkContext& ctx) {
  const SegmentExtent& data = ctx.data_extent;
  // The hook comparison identifies the com format, so the answer holds only after select_format.
  return ctx.close_hook == com_close && writes_start_jump(ctx) && data.size != 0 &&
         data.origin < ctx.base_address + static_cast<uint32_t>(kJumpSize);
}

void ovr_select(LinkContext& ctx) {
  if (!ctx.base_given)
    ctx.base_address = static_cast<uint16_t>(ctx.root_code_size + ctx.root_data_size + ctx.root_udata_size);
  if (!ctx.code_given) {
    ctx.code_origin = ctx.base_address;
    ctx.code_given = true;
  }
  ctx.call_opcode = kCallOpcode;
  // Kept now for the header, because load_module advances udata_size with each module.
  ctx.ovr_udata_size = ctx.udata_size;
}

void ovr_open(LinkContext& ctx) {
  set_output_size(ctx, ctx.image_size + kOverlayHeaderSize);
  set_bases(ctx, kOverlayHeaderSize);
}

void ovr_close(LinkContext& ctx) {
  // The header lies below the base address, so it is written straight into page 0, which is read
  // back if it had left memory. The flush must follow directly, before another page request could
  // reuse the buffer.
  PageBuffer* page0 = page_buffer(ctx, 0);
  uint8_t* h = page0->data;
  put_word(h + 0, kOverlayMagic);
  put_word(h + 2, ctx.base_address);
  put_word(h + 4, static_cast<uint16_t>(ctx.image_size & 0xFFFF));
  put_word(h + 6, ctx.ovr_udata_size);
  put_word(h + 8, entry_address(ctx));
  flush_image(ctx);
}

void image_open(LinkContext& ctx) {
  set_output_size(ctx, ctx.image_size);
  set_bases(ctx, 0);
}

void finish_output(LinkContext& ctx) {
  const SymbolEntry* memry = ctx.symbols.lookup_symbol("$MEMRY");
  // This must precede the close hook, which flushes the pages. With udata_end 0x2000 and
  // plus_d_value 0x10, the word stored is 0x2010.
  if (memry && (memry->type == kCode || memry->type == kData)) {
    ctx.cur_segment = memry->type == kData ? 1 : 0;
    set_address(ctx, memry->value);
    emit_word(ctx, static_cast<uint16_t>(ctx.udata_end + ctx.plus_d_value));
  }
  ctx.close_hook(ctx);
  close_output(ctx);
}

}  // namespace linker
