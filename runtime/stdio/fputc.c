/* fputc's whole work: a character to the console, or into the stream's
   record (text mode: '\n' as CR LF; "a" streams at the end of the file).
   fputc and putc (fputc_fast.s) put the plain bytes into a loaded record
   themselves and come here for the rest. */
#include "streams.h"

static int to_file(FILE* f, unsigned char c) {
  if (f->flags & __F_APPEND) {
    if (__fgo(f, f->end_rec, f->end_off)) return -1;
  }
  if ((f->flags & __F_TEXT) && c == '\n' && __fput(f, '\r')) return -1;
  if (__fput(f, c)) return -1;
  f->end_rec = f->rec; /* the end of an "a" stream */
  f->end_off = f->off;
  return 0;
}

int __fputc(int c, FILE* f) {
  unsigned char ch = (unsigned char)c;
  if (!(f->flags & __F_WRITE)) {
    f->state |= __S_ERROR;
    return EOF;
  }
  if (f->flags & __F_CONSOLE) {
    putchar(ch);
    return ch;
  }
  f->unget = EOF;
  /* not `to_file(f, ch) ? EOF : ch`: SDCC gives that the type char */
  if (to_file(f, ch)) return EOF;
  return ch;
}
