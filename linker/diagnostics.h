// Every message the linker gives about its work goes through these operations.
// warning, error and fatal begin with the context of the file and module being
// read; error counts; fatal ends the link with status 10.
#pragma once

#include <cstdint>

namespace linker {

struct LinkContext;

constexpr int kFatalStatus = 10;

// Thrown by fatal() and caught only by run_link(), which returns its status:
// the one exit path of a link that cannot go on.
struct LinkAbort {
  int status;
};

#if defined(__GNUC__) || defined(__clang__)
#define LINKER_PRINTF(fmt_index) __attribute__((format(printf, fmt_index, fmt_index + 1)))
#else
#define LINKER_PRINTF(fmt_index)
#endif

void verbose(LinkContext& ctx, const char* fmt, ...) LINKER_PRINTF(2);
void warning(LinkContext& ctx, const char* fmt, ...) LINKER_PRINTF(2);
void error(LinkContext& ctx, const char* fmt, ...) LINKER_PRINTF(2);
[[noreturn]] void fatal(LinkContext& ctx, const char* fmt, ...) LINKER_PRINTF(2);
void show_context(LinkContext& ctx);

// The process exit status for a count of errors: the count, capped at 255 so
// that no count of errors ever reads as success.
int exit_status_for(uint32_t error_count);

}  // namespace linker
