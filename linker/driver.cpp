#include "linker/driver.h"

#include <cstdio>
#include <new>

#include "linker/command_line.h"
#include "linker/diagnostics.h"
#include "linker/link_context.h"
#include "linker/output_guard.h"
#include "linker/pass1/end_pass1.h"
#include "linker/pass1/pass1_reader.h"
#include "linker/pass1/rsm_writer.h"
#include "linker/pass2/image_writer.h"
#include "linker/pass2/loader_items.h"
#include "linker/pass2/output_formats.h"
#include "linker/pass2/sym_listing.h"

namespace linker {

namespace {

void allocate_pass2_tables(LinkContext& ctx) {
  try {
    ctx.value_slots.assign(ctx.max_value_records, 0);
    ctx.symbol_slots.assign(ctx.max_symbol_records, 0);
  } catch (const std::bad_alloc&) {
    fatal(ctx, "Insufficent memory!");
  }
}

// As many of the 30 buffers as memory allows, at least one.
void allocate_image_buffers(LinkContext& ctx) {
  for (int count = kMaxBuffers; count > 0; --count) {
    try {
      allocate_buffers(ctx, count);
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  fatal(ctx, "Insufficent memory!");
}

// Checks that code and data do not overlap and sets the image size: from the
// base address to the end of the higher segment, rounded up to even.
void lay_out_image(LinkContext& ctx) {
  uint16_t length;
  if (ctx.code_origin < ctx.data_origin) {
    if (static_cast<uint16_t>(ctx.code_origin + ctx.code_size) > ctx.data_origin)
      error(ctx, "Code and data regions overlap");
    length = static_cast<uint16_t>(ctx.data_origin + ctx.data_size - ctx.base_address);
  } else {
    if (static_cast<uint16_t>(ctx.data_origin + ctx.data_size) > ctx.code_origin)
      error(ctx, "Code and data regions overlap");
    length = static_cast<uint16_t>(ctx.code_origin + ctx.code_size - ctx.base_address);
  }
  ctx.image_size = (static_cast<uint32_t>(length) + 1) & ~static_cast<uint32_t>(1);
}

void print_summary(LinkContext& ctx) {
  std::fprintf(ctx.out, "Base: %04x   Code: %04x  Data: %04x  Udata: %04x  Total: %06lx\n",
               static_cast<unsigned>(ctx.base_address), static_cast<unsigned>(ctx.code_size),
               static_cast<unsigned>(ctx.data_size), static_cast<unsigned>(ctx.udata_size),
               static_cast<unsigned long>(ctx.image_size + ctx.udata_size));
}

// Creates a side file next to the output (the listing or the root-symbol
// module) and has `write` fill it.
void write_side_file(LinkContext& ctx, const char* extension, const char* failure, void (*write)(LinkContext&)) {
  std::string side_name = make_name(ctx.output_name, extension);
  if (!names_file_read(ctx, side_name)) ctx.side_stream.reset(std::fopen(side_name.c_str(), "wb"));
  if (!ctx.side_stream) fatal(ctx, failure, side_name.c_str());
  write(ctx);
  ctx.side_stream.reset();
}

}  // namespace

std::string make_name(const std::string& source, const std::string& extension) {
  size_t dot = source.rfind('.');
  return (dot == std::string::npos ? source : source.substr(0, dot)) + extension;
}

void pass2(LinkContext& ctx) {
  open_output(ctx);
  ctx.code_size = ctx.code_origin;
  ctx.data_size = ctx.data_origin;
  ctx.udata_size = ctx.udata_origin;
  ctx.input_stream.reset();
  for (const InputEntry& entry : ctx.input_list) {
    if (entry.kind == InputEntry::kFile) {
      close_input(ctx);
      if (open_input(ctx, entry.file_name) != 0) fatal(ctx, "Link aborted.");
      verbose(ctx, "pass2 reading: %s", ctx.current_file->c_str());
    } else if (entry.kind == InputEntry::kModule) {
      load_module(ctx, entry.module_offset);
    }
  }
  verbose(ctx, "pass2 cleanup");
  finish_output(ctx);
}

int run_link(LinkContext& ctx, const std::vector<std::string>& words) {
  try {
    std::fputs("C Linker Vers. 1.06D\n", ctx.out);
    ctx.symbols.init_symbols();
    set_lib_prefix(ctx);
    ctx.pass = 1;
    CommandLine(ctx, words).parse_args();
    ctx.current_file = nullptr;
    if (ctx.first_input.empty()) fatal(ctx, "No input given!");
    allocate_pass2_tables(ctx);
    allocate_image_buffers(ctx);
    ctx.pass = 2;
    verbose(ctx, "pass2 (%d)", ctx.buffer_count);
    if (ctx.output_name.empty()) ctx.output_name = make_name(ctx.first_input, ctx.output_extension);
    select_format(ctx);
    end_pass1(ctx);
    if (ctx.code_origin < ctx.base_address || ctx.data_origin < ctx.base_address)
      fatal(ctx, "-C or -D value less than base address");
    lay_out_image(ctx);
    print_summary(ctx);
    if (ctx.want_sym) write_side_file(ctx, ".sym", "Cannot create symbol table output %s", write_sym_file);
    if (ctx.want_rsm) write_side_file(ctx, ".rsm", "Cannot create overlay symbol table output %s", write_rsm_file);
    if (ctx.error_count == 0) pass2(ctx);
  } catch (const LinkAbort& abort) {
    std::fflush(ctx.out);
    return abort.status;
  } catch (const std::bad_alloc&) {
    // Every allocation the link depends on reports this itself; this is the
    // one for the small ones in between (a name, a list node).
    try {
      fatal(ctx, "Insufficent memory!");
    } catch (const LinkAbort& abort) {
      return abort.status;
    }
  }
  std::fflush(ctx.out);
  return exit_status_for(ctx.error_count);
}

int run_link(const std::vector<std::string>& words) {
  LinkContext ctx;
  return run_link(ctx, words);
}

}  // namespace linker
