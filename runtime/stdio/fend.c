/* The end of a file's data, where "a" streams write and SEEK_END counts
   from: behind the last record, or in text mode at the first Ctrl-Z of the
   last record (the padding of a last record the text does not fill). */
#include "streams.h"

int __fend(FILE* f, unsigned int* rec, unsigned char* off) {
  const unsigned char* p;
  unsigned char i;
  *rec = f->nrec;
  *off = 0;
  if (!(f->flags & __F_TEXT) || f->nrec == 0) return 0;
  if (__fgo(f, f->nrec - 1, 0) || __fload(f)) return -1;
  p = f->io->buf;
  for (i = 0; i != __RECORD; ++i)
    if (p[i] == __CTRL_Z) {
      *rec = f->nrec - 1;
      *off = i;
      break;
    }
  return 0;
}
