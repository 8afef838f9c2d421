/* The record level of the file streams: one record in memory, moved to and
   from the disk by BDOS random read and write. */
#include <z80link.h>

#include "streams.h"

static unsigned char transfer(FILE* f, unsigned char function) {
  struct __z80link_fio* io = f->io;
  io->fcb[__FCB_R0] = (unsigned char)f->rec;
  io->fcb[__FCB_R0 + 1] = (unsigned char)(f->rec >> 8);
  io->fcb[__FCB_R0 + 2] = 0;
  bdos(__BDOS_SET_DMA, (unsigned int)io->buf);
  return bdos(function, (unsigned int)io->fcb);
}

static void fill(unsigned char* p) {
  unsigned char n = __RECORD;
  do *p++ = __CTRL_Z;
  while (--n);
}

static int fail(FILE* f) {
  f->state |= __S_ERROR;
  return -1;
}

int __fload(FILE* f) {
  unsigned char r;
  if (f->state & __S_LOADED) return 0;
  if (f->rec < f->nrec) {
    r = transfer(f, __BDOS_READ_RANDOM);
    /* 1 and 4: a record inside the file that was never written */
    if (r == 1 || r == 4)
      fill(f->io->buf);
    else if (r != 0)
      return fail(f);
  } else {
    fill(f->io->buf);
  }
  f->state |= __S_LOADED;
  return 0;
}

int __fstore(FILE* f) {
  if (!(f->state & __S_DIRTY)) return 0;
  if (transfer(f, __BDOS_WRITE_RANDOM) != 0) return fail(f);
  f->state &= ~__S_DIRTY;
  return 0;
}

int __fgo(FILE* f, unsigned int rec, unsigned char off) {
  if (rec != f->rec) {
    if (__fstore(f)) return -1;
    f->state &= ~(__S_LOADED | __S_DIRTY);
    f->rec = rec;
  }
  f->off = off;
  return 0;
}

int __fpeek(FILE* f) {
  if (f->rec >= f->nrec) return EOF;
  if (__fload(f)) return EOF;
  return f->io->buf[f->off];
}

int __fstep(FILE* f) {
  if (f->off != __RECORD - 1) {
    ++f->off;
    return 0;
  }
  if (f->rec == 0xFFFF) return fail(f); /* the last record a position may name */
  return __fgo(f, f->rec + 1, 0);
}

int __fput(FILE* f, unsigned char c) {
  if (f->rec == 0xFFFF) return fail(f); /* files end before record 65535 */
  if (__fload(f)) return -1;
  f->io->buf[f->off] = c;
  f->state |= __S_DIRTY;
  if (f->rec >= f->nrec) f->nrec = f->rec + 1;
  return __fstep(f);
}
