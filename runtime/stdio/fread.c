/* fread: count items of size bytes; the number of items read whole. A
   binary file stream copies whole runs of its record; text and the console
   go through fgetc. */
#include <string.h>

#include "streams.h"

static size_t by_characters(unsigned char* q, size_t total, FILE* f) {
  size_t done;
  int c;
  for (done = 0; done != total; ++done) {
    if ((c = fgetc(f)) == EOF) break;
    q[done] = (unsigned char)c;
  }
  return done;
}

static size_t by_records(unsigned char* q, size_t total, FILE* f) {
  size_t done = 0, n;
  if (!(f->flags & __F_READ)) return by_characters(q, total, f); /* fgetc's error */
  if (f->unget != EOF) done = by_characters(q, 1, f);
  while (done != total && !(f->state & __S_EOF)) {
    if (f->rec >= f->nrec) {
      f->state |= __S_EOF;
      break;
    }
    if (__fload(f)) break;
    n = __RECORD - f->off;
    if (n > total - done) n = total - done;
    memcpy(q + done, f->io->buf + f->off, n);
    done += n;
    if (f->off + n != __RECORD) {
      f->off += (unsigned char)n;
    } else {
      f->off = __RECORD - 1; /* the record's last byte, and on */
      if (__fstep(f)) break;
    }
  }
  return done;
}

size_t fread(void* p, size_t size, size_t count, FILE* f) {
  size_t total = size * count;
  if (size == 0 || count == 0) return 0;
  if (total / size != count) return 0; /* more than memory holds */
  if (f->flags & (__F_TEXT | __F_CONSOLE))
    total = by_characters(p, total, f);
  else
    total = by_records(p, total, f);
  return total / size;
}
