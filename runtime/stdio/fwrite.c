/* fwrite: count items of size bytes; the number of items written whole. A
   binary file stream copies whole runs into its record; text and the
   console go through fputc. */
#include <string.h>

#include "streams.h"

static size_t by_characters(const unsigned char* q, size_t total, FILE* f) {
  size_t done;
  for (done = 0; done != total; ++done)
    if (fputc(q[done], f) == EOF) break;
  return done;
}

static size_t by_records(const unsigned char* q, size_t total, FILE* f) {
  size_t done = 0, n;
  if (!(f->flags & __F_WRITE)) return by_characters(q, total, f); /* fputc's error */
  f->unget = EOF;
  if ((f->flags & __F_APPEND) && __fgo(f, f->end_rec, f->end_off)) return 0;
  while (done != total) {
    if (f->rec == 0xFFFF) { /* files end before record 65535 */
      f->state |= __S_ERROR;
      break;
    }
    if (__fload(f)) break;
    n = __RECORD - f->off;
    if (n > total - done) n = total - done;
    memcpy(f->io->buf + f->off, q + done, n);
    f->state |= __S_DIRTY;
    if (f->rec >= f->nrec) f->nrec = f->rec + 1;
    if (f->off + n != __RECORD) {
      f->off += (unsigned char)n;
    } else {
      f->off = __RECORD - 1; /* the record's last byte, and on */
      if (__fstep(f)) break; /* the record is not on the disk */
    }
    done += n;
  }
  f->end_rec = f->rec; /* the end of an "a" stream */
  f->end_off = f->off;
  return done;
}

size_t fwrite(const void* p, size_t size, size_t count, FILE* f) {
  size_t total = size * count;
  if (size == 0 || count == 0) return 0;
  if (total / size != count) return 0; /* more than memory holds */
  if (f->flags & (__F_TEXT | __F_CONSOLE))
    total = by_characters(p, total, f);
  else
    total = by_records(p, total, f);
  return total / size;
}
