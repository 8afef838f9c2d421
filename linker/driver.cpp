#include "linker/driver.h"

#include <cstdio>
#include <new>
#include <optional>

#include "linker/command_line.h"
#include "linker/diagnostics.h"
#include "linker/help.h"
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

constexpr uint32_t kMemoryTop = 0x10000;  // the first address past the target's memory

// The layout is checked on true values, so that no segment wraps round the
// top of memory unnoticed; a segment may end exactly at the top.
bool below_base(const LinkContext& ctx) {
  return ctx.code_extent.origin < ctx.base_address || ctx.data_extent.origin < ctx.base_address;
}

bool exceeds_memory(const LinkContext& ctx) {
  return ctx.code_extent.end() > kMemoryTop || ctx.data_extent.end() > kMemoryTop ||
         ctx.udata_extent.end() > kMemoryTop;
}

bool segments_overlap(const LinkContext& ctx) {
  const SegmentExtent& code = ctx.code_extent;
  const SegmentExtent& data = ctx.data_extent;
  return code.origin < data.origin ? code.end() > data.origin : data.end() > code.origin;
}

// Checks that the program fits in memory and that code and data do not
// overlap, and sets the image size: from the base address to the end of the
// higher segment, rounded up to even. Uninitialised data takes no room in
// the image.
void lay_out_image(LinkContext& ctx) {
  if (exceeds_memory(ctx)) error(ctx, "Program is too large to link.");
  if (segments_overlap(ctx) || start_jump_covers_data(ctx)) error(ctx, "Code and data regions overlap");
  const SegmentExtent& code = ctx.code_extent;
  const SegmentExtent& data = ctx.data_extent;
  const uint32_t end = code.origin < data.origin ? data.end() : code.end();
  ctx.image_size = (end - ctx.base_address + 1) & ~static_cast<uint32_t>(1);
}

void print_summary(LinkContext& ctx) {
  std::fprintf(ctx.out, "Base: %04x   Code: %04x  Data: %04x  Udata: %04x  Total: %06lx\n",
               static_cast<unsigned>(ctx.base_address), static_cast<unsigned>(ctx.code_size),
               static_cast<unsigned>(ctx.data_size), static_cast<unsigned>(ctx.udata_size),
               static_cast<unsigned long>(ctx.image_size + ctx.udata_size));
}

// The side files next to the output, in the order they are written.
struct SideFile {
  bool LinkContext::*wanted;
  const char* extension;
  const char* failure;  // the message when the file cannot be created
  void (*write)(LinkContext&);
};

const SideFile side_files[] = {
    {&LinkContext::want_sym, ".sym", "Cannot create symbol table output %s", write_sym_file},
    {&LinkContext::want_rsm, ".rsm", "Cannot create overlay symbol table output %s", write_rsm_file},
};

// A side file is never written over the image: its name may be the image's
// (an output named x.sym with -t) or name the same file. Both are checked
// before either is written, so a refused link leaves no side file behind.
void check_side_names(LinkContext& ctx) {
  for (const SideFile& side : side_files) {
    if (!(ctx.*side.wanted)) continue;
    std::string side_name = make_name(ctx.output_name, side.extension);
    if (side_name == ctx.output_name || same_file(side_name, ctx.output_name))
      fatal(ctx, side.failure, side_name.c_str());
  }
}

// Creates a side file next to the output (the listing or the root-symbol
// module) and has it written; like the image, it replaces an earlier file of
// its name only once complete.
void write_side_file(LinkContext& ctx, const SideFile& side) {
  std::string side_name = make_name(ctx.output_name, side.extension);
  std::string why;
  if (names_file_read(ctx, side_name) || !ctx.side_stream.open(side_name, why))
    fatal(ctx, side.failure, side_name.c_str());
  side.write(ctx);
  if (ctx.side_stream.commit(why)) return;
  if (ctx.side_stream.write_failed()) fatal(ctx, "Out of disk space!");
  fatal(ctx, side.failure, side_name.c_str());
}

void write_side_files(LinkContext& ctx) {
  check_side_names(ctx);
  for (const SideFile& side : side_files)
    if (ctx.*side.wanted) write_side_file(ctx, side);
}

}  // namespace

std::string make_name(const std::string& source, const std::string& extension) {
  // Only the last path component has an extension, and a period that begins
  // it (a hidden name, "." or "..") starts none.
  const size_t slash = source.rfind('/');
  const size_t component = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = source.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > component;
  return (has_extension ? source.substr(0, dot) : source) + extension;
}

void pass2(LinkContext& ctx) {
  open_output(ctx);
  ctx.code_size = ctx.code_origin;
  ctx.data_size = ctx.data_origin;
  ctx.udata_size = ctx.udata_origin;
  close_input(ctx);
  for (const InputEntry& entry : ctx.input_list) {
    if (entry.kind == InputEntry::kFile) {
      close_input(ctx);
      // The file's size is known from pass 1: it is not asked for again.
      const InputFile& file = ctx.input_files[entry.file];
      if (open_input(ctx, file.name, file.size) != 0) fatal(ctx, "Link aborted.");
      verbose(ctx, "pass2 reading: %s", ctx.current_file->c_str());
    } else if (entry.kind == InputEntry::kModule) {
      load_module(ctx, entry.module_offset);
    }
  }
  verbose(ctx, "pass2 cleanup");
  finish_output(ctx);
}

int run_link(LinkContext& ctx, const std::vector<std::string>& words) {
  if (std::optional<int> status = answer_help_or_version(words, ctx.out)) return *status;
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
    if (below_base(ctx)) fatal(ctx, "-C or -D value less than base address");
    lay_out_image(ctx);
    print_summary(ctx);
    write_side_files(ctx);
    if (ctx.error_count == 0) pass2(ctx);
  } catch (const LinkAbort& abort) {
    // What a failed link was writing goes; what it replaces stays.
    ctx.output_fd.discard();
    ctx.side_stream.discard();
    std::fflush(ctx.out);
    return abort.status;
  } catch (const std::bad_alloc&) {
    // Every allocation the link depends on reports this itself; this is the
    // one for the small ones in between (a name, a list node).
    try {
      fatal(ctx, "Insufficent memory!");
    } catch (const LinkAbort& abort) {
      ctx.output_fd.discard();
      ctx.side_stream.discard();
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
