/*
 * Takes one input file through pass 1: open_input opens the stream, checks the first header and
 * lists the file, then pass1_file hands a library to the directory search or steps through modules
 * laid end to end. The header travels between these steps in ctx.module_header, so read_header
 * must have run before read_module. read_module enters the symbols and then adds the module's
 * sizes to the running totals.
 */
#include "linker/pass1/pass1_reader.h"

#include <new>

#include "linker/diagnostics.h"
#include "linker/link_context.h"
#include "linker/output_guard.h"
#include "linker/pass1/library_search.h"

namespace linker {

void input_failed(LinkContext& ctx, ReadFailure why) {
  if (why == ReadFailure::kNoMemory) fatal(ctx, "Insufficent memory!");
  if (ctx.pass == 2) fatal(ctx, "Cannot read module on pass2.");
  fatal(ctx, "Can't open.");
}

bool read_header(LinkContext& ctx) {
  uint8_t raw[kHeaderSize];
  if (ctx.input_stream->read(raw, sizeof raw) != sizeof raw) return false;
  ctx.module_header = decode_header(raw);
  return true;
}

void close_input(LinkContext& ctx) {
  // The buffer goes back to spare_buffer, where the next open_input picks it up, and must be taken
  // before the stream is destroyed.
  if (ctx.input_stream) ctx.spare_buffer = ctx.input_stream->release_buffer();
  ctx.input_stream.reset();
}

void add_input(LinkContext& ctx, uint8_t kind, const std::string& name, uint32_t offset, uint64_t file_size) {
  try {
    InputEntry& e = ctx.input_list.emplace_back();
    e.kind = kind;
    if (kind == InputEntry::kFile) {
      e.file = static_cast<uint32_t>(ctx.input_files.size());
      ctx.input_files.push_back(InputFile{name, file_size});
    } else
      e.module_offset = offset;
  } catch (const std::bad_alloc&) {
    fatal(ctx, "Insufficent memory!");
  }
}

namespace {

// The first bytes of a file that is no object module are no module name: the
// message names the file alone, and sends none of its bytes to the terminal.
[[noreturn]] void refuse_foreign_file(LinkContext& ctx) {
  ctx.module_header.name[0] = 0;
  fatal(ctx, "Not an object file!");
}

}  // namespace

int open_input(LinkContext& ctx, const std::string& name, uint64_t known_size) {
  ctx.current_file_name = name;
  // Diagnostics get a pointer to the context's own copy, which does not depend on how long the
  // caller keeps its string.
  ctx.current_file = &ctx.current_file_name;
  ctx.module_header.name[0] = 0;
  ctx.input_stream = InputStream::open(
      name, [&ctx](ReadFailure why) { input_failed(ctx, why); }, std::move(ctx.spare_buffer), known_size);
  if (!ctx.input_stream) return -1;
  // Pass 2 stops here, so the list it replays is not extended and no header is consumed.
  if (ctx.pass == 2) return 0;
  if (const std::optional<FileIdentity>& id = ctx.input_stream->identity()) record_file_read(ctx, *id);
  if (!read_header(ctx)) refuse_foreign_file(ctx);
  uint16_t magic = ctx.module_header.magic;
  if (magic != kObjectMagic && magic != kRootMagic && magic != kLibraryMagic) refuse_foreign_file(ctx);
  add_input(ctx, InputEntry::kFile, name, 0, ctx.input_stream->regular_size());
  return 0;
}

int pass1_file(LinkContext& ctx, const std::string& name) {
  if (open_input(ctx, name) == -1) fatal(ctx, "Can't open.");
  if (ctx.module_header.magic == kLibraryMagic) {
    verbose(ctx, "pass1 library: %s", name.c_str());
    search_library(ctx);
    close_input(ctx);
    return 0;
  }
  verbose(ctx, "pass1 module: %s", name.c_str());
  uint32_t offset = 0;
  for (;;) {
    read_module(ctx, offset);
    // A module length of 0 would read the same module again without end:
    // the file ends there, as at padding behind the last module.
    if (ctx.module_header.module_length == 0) break;
    // Lengths add up to the next module's start: a first module of 512 bytes puts the second
    // header at 512.
    offset += ctx.module_header.module_length;
    ctx.input_stream->seek(offset);
    // Running out of bytes or meeting another magic behind the first module ends the file without
    // an error.
    if (!read_header(ctx)) break;
    uint16_t magic = ctx.module_header.magic;
    if (magic != kObjectMagic && magic != kRootMagic) break;
  }
  close_input(ctx);
  return 0;
}

void read_module(LinkContext& ctx, uint32_t offset) {
  const ModuleHeader& h = ctx.module_header;
  if (!h.offsets_consistent()) fatal(ctx, "Object file is bad!");
  ctx.input_stream->seek(static_cast<uint64_t>(offset) + h.symbol_offset);
  uint16_t n = h.value_count();
  if (n > ctx.max_value_records) ctx.max_value_records = n;
  uint16_t m = h.symbol_count();
  if (m > ctx.max_symbol_records) ctx.max_symbol_records = m;
  // Symbols go in before the sizes are added below, because define_entry relocates by the totals
  // of the modules before this one.
  enter_symbols(ctx, m);
  if (h.magic == kRootMagic) {
    ctx.root_code_size = h.code_bytes;
    ctx.root_data_size = h.data_bytes;
    ctx.root_udata_size = h.udata_bytes;
    ctx.output_extension = ".ovr";
    // A root module returns before add_input, so it gets no module entry and its sizes stay out of
    // the totals.
    return;
  }
  add_input(ctx, InputEntry::kModule, {}, offset);
  ctx.code_size = static_cast<uint16_t>(ctx.code_size + h.code_bytes);
  ctx.data_size = static_cast<uint16_t>(ctx.data_size + h.data_bytes);
  ctx.udata_size = static_cast<uint16_t>(ctx.udata_size + h.udata_bytes);
  ctx.code_extent.size += h.code_bytes;
  ctx.data_extent.size += h.data_bytes;
  ctx.udata_extent.size += h.udata_bytes;
}

}  // namespace linker
