/*
 * Formats the linker's messages as single lines on ctx.out and applies what each kind entails. The
 * context comes from current_file and module_header, which the reading code keeps up to date. The
 * error count gathered here decides in run_link whether pass 2 runs and what status is returned.
 */
#include "linker/diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "linker/link_context.h"

namespace linker {

namespace {

void print_line(LinkContext& ctx, const char* fmt, va_list args) {
  std::vfprintf(ctx.out, fmt, args);
  std::fputc('\n', ctx.out);
}

}  // namespace

void show_context(LinkContext& ctx) {
  if (!ctx.current_file) return;
  std::fprintf(ctx.out, "file: %s", ctx.current_file->c_str());
  // The precision limits the read to eight bytes, so a name that fills all eight needs no
  // terminating NUL.
  if (ctx.module_header.name[0] != 0)
    std::fprintf(ctx.out, "(%.8s)", reinterpret_cast<const char*>(ctx.module_header.name.data()));
  std::fputc(' ', ctx.out);
}

void verbose(LinkContext& ctx, const char* fmt, ...) {
  if (!ctx.verbose_on) return;
  va_list args;
  va_start(args, fmt);
  print_line(ctx, fmt, args);
  va_end(args);
}

void warning(LinkContext& ctx, const char* fmt, ...) {
  show_context(ctx);
  va_list args;
  va_start(args, fmt);
  print_line(ctx, fmt, args);
  va_end(args);
}

void error(LinkContext& ctx, const char* fmt, ...) {
  show_context(ctx);
  va_list args;
  va_start(args, fmt);
  print_line(ctx, fmt, args);
  va_end(args);
  // The count stays at its maximum, since wrapping to 0 would read as a link without errors.
  if (ctx.error_count != UINT32_MAX) ++ctx.error_count;
}

void fatal(LinkContext& ctx, const char* fmt, ...) {
  show_context(ctx);
  va_list args;
  va_start(args, fmt);
  print_line(ctx, fmt, args);
  va_end(args);
  std::fflush(ctx.out);
  throw LinkAbort{kFatalStatus};
}

int exit_status_for(uint32_t error_count) { return error_count > 255 ? 255 : static_cast<int>(error_count); }

}  // namespace linker
