/* ungetc: one character back into the stream, read again by the next
   fgetc; the end-of-file flag goes. */
#include "streams.h"

int ungetc(int c, FILE* f) {
  if (c == EOF || f->unget != EOF) return EOF;
  f->unget = (unsigned char)c;
  f->state &= ~__S_EOF;
  return f->unget;
}
