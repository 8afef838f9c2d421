/* fputs: the characters up to the NUL, no line end added. */
#include "streams.h"

int fputs(const char* s, FILE* f) {
  for (; *s; ++s)
    if (fputc((unsigned char)*s, f) == EOF) return EOF;
  return 0;
}
