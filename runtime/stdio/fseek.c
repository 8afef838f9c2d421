/* fseek, ftell, rewind, fgetpos and fsetpos: positions as byte offsets
   from the start of the file, up to the last record a position may name. */
#include "streams.h"

#define LIMIT (0xFFFFL * __RECORD)

long ftell(FILE* f) {
  long pos;
  if (f->flags & __F_CONSOLE) return -1;
  pos = (long)f->rec * __RECORD + f->off;
  return f->unget != EOF && pos ? pos - 1 : pos;
}

int fseek(FILE* f, long offset, int whence) {
  long base = 0;
  unsigned int rec;
  unsigned char off;
  if ((f->flags & (__F_CONSOLE | __F_OPEN)) != __F_OPEN) return -1;
  if (whence == SEEK_CUR) {
    base = ftell(f);
  } else if (whence == SEEK_END) {
    if (__fend(f, &rec, &off)) return -1;
    base = (long)rec * __RECORD + off;
  } else if (whence != SEEK_SET) {
    return -1;
  }
  base += offset;
  if (base < 0 || base >= LIMIT) return -1;
  f->unget = EOF;
  f->state &= ~__S_EOF;
  return __fgo(f, (unsigned int)(base / __RECORD), (unsigned char)(base % __RECORD));
}

void rewind(FILE* f) {
  fseek(f, 0, SEEK_SET);
  f->state &= ~(__S_EOF | __S_ERROR);
}

int fgetpos(FILE* f, fpos_t* pos) {
  *pos = ftell(f);
  return *pos < 0 ? -1 : 0;
}

int fsetpos(FILE* f, const fpos_t* pos) { return fseek(f, *pos, SEEK_SET); }
