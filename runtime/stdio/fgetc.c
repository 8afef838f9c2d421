/* fgetc's whole work: a character from the console, or from the stream's
   record (text mode: CR LF as '\n', the end at the first Ctrl-Z). fgetc and
   getc (fgetc_fast.s) take the plain bytes of a loaded record themselves
   and come here for the rest. */
#include "streams.h"

static int from_file(FILE* f) {
  int c = __fpeek(f);
  if (c == EOF) return EOF;
  if (f->flags & __F_TEXT) {
    if (c == __CTRL_Z) return EOF; /* the position stays at the Ctrl-Z */
    if (c == '\r') {
      if (__fstep(f)) return EOF;
      if (__fpeek(f) != '\n') return f->state & __S_ERROR ? EOF : '\r';
      c = '\n';
    }
  }
  return __fstep(f) ? EOF : c;
}

int __fgetc(FILE* f) {
  int c = f->unget;
  if (c != EOF) {
    f->unget = EOF;
    return c;
  }
  if (f->state & __S_EOF) return EOF;
  if (!(f->flags & __F_READ)) {
    f->state |= __S_ERROR;
    return EOF;
  }
  c = f->flags & __F_CONSOLE ? getchar() : from_file(f);
  if (c == EOF && !(f->state & __S_ERROR)) f->state |= __S_EOF;
  return c;
}
