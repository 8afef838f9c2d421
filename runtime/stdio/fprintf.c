/* fprintf and vfprintf: SDCC's formatter (_print_format, the one printf
   uses) with each character handed to fputc. */
#include <stdarg.h>

#include "streams.h"

static void to_stream(char c, void* f) { fputc((unsigned char)c, (FILE*)f); }

int vfprintf(FILE* f, const char* format, va_list ap) {
  unsigned char had_error = f->state & __S_ERROR;
  int n = _print_format(to_stream, f, format, ap);
  return !had_error && (f->state & __S_ERROR) ? -1 : n;
}

int fprintf(FILE* f, const char* format, ...) {
  va_list ap;
  int n;
  va_start(ap, format);
  n = vfprintf(f, format, ap);
  va_end(ap);
  return n;
}
