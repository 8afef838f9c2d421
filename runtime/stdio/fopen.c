/* fopen and fclose, the pool of file streams they share, and the routine
   that exit calls to close every file still open. */
#include <z80link.h>

#include "streams.h"

/* A slot is free while its flags are 0, and slot i works with fio[i]. */
FILE __files[__FILE_SLOTS];
static struct __z80link_fio fio[__FILE_SLOTS];

/* "r", "w" or "a", then "b" and "+" in either order: the __F_ bits, or 0. */
static unsigned char mode_flags(const char* mode) {
  unsigned char flags = __F_OPEN | __F_TEXT;
  switch (*mode++) {
    case 'r': flags |= __F_READ; break;
    case 'w': flags |= __F_WRITE; break;
    case 'a': flags |= __F_WRITE | __F_APPEND; break;
    default: return 0;
  }
  for (; *mode; ++mode) {
    /* Each letter is taken once: b clears the text bit and + completes the read and write pair, so
       "rb+" passes and "rbb" gives 0. */
    if (*mode == 'b' && (flags & __F_TEXT))
      flags &= ~__F_TEXT;
    else if (*mode == '+' && (flags & (__F_READ | __F_WRITE)) != (__F_READ | __F_WRITE))
      flags |= __F_READ | __F_WRITE;
    else
      return 0;
  }
  return flags;
}

static unsigned char call(FILE* f, unsigned char function) {
  return bdos(function, (unsigned int)f->io->fcb);
}

FILE* fopen(const char* name, const char* mode) {
  FILE* f = __files;
  unsigned char i, flags = mode_flags(mode);
  unsigned char* fcb;
  if (!flags) return NULL;
  for (i = 0; f->flags; ++f)
    if (++i == __FILE_SLOTS) return NULL;
  f->io = &fio[i];
  fcb = f->io->fcb;
  if (__fcbname(fcb, name)) return NULL;
  if (*mode == 'w') {
    call(f, __BDOS_DELETE); /* none there is no failure */
    if (call(f, __BDOS_MAKE) == 0xFF) return NULL;
  } else if (call(f, __BDOS_OPEN) == 0xFF) {
    if (*mode == 'r' || call(f, __BDOS_MAKE) == 0xFF) return NULL;
  }
  f->nrec = 0;
  if (*mode != 'w') {
    call(f, __BDOS_FILE_SIZE);
    f->nrec = fcb[__FCB_R0] | (unsigned int)fcb[__FCB_R0 + 1] << 8;
    /* A set third byte means 65536 records or more, which nrec cannot hold, so it stops at 65535. */
    if (fcb[__FCB_R0 + 2]) f->nrec = 0xFFFF;
  }
  /* The flags are set only now, so the failing returns above leave the slot free, yet before
     __fend, which reads the text bit. */
  f->flags = flags;
  f->state = 0;
  f->rec = f->off = 0;
  f->unget = EOF;
  if (flags & __F_APPEND) {
    /* In a text file of 3 records whose last has its first Ctrl-Z at byte 10, writing starts at
       record 2, offset 10. */
    if (__fend(f, &f->end_rec, &f->end_off) || __fgo(f, f->end_rec, f->end_off)) {
      call(f, __BDOS_CLOSE);
      f->flags = 0;
      return NULL;
    }
  }
  _exitfn = __fcloseall;
  return f;
}

int fclose(FILE* f) {
  int r;
  if (f->flags & __F_CONSOLE) return 0;
  if (!(f->flags & __F_OPEN)) return EOF;
  r = __fstore(f);
  if (call(f, __BDOS_CLOSE) == 0xFF) r = EOF;
  /* The slot is freed even when the store or the close failed, so a failed fclose cannot be
     repeated. */
  f->flags = 0;
  return r ? EOF : 0;
}

void __fcloseall(void) {
  FILE* f;
  for (f = __files; f != __files + __FILE_SLOTS; ++f)
    if (f->flags) fclose(f);
}
