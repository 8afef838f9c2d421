/* streams.h: the inside of the run-time's streams, shared by the modules
   of runtime/stdio/ (each compiled by SDCC into a module of c.lib).

   A file stream keeps the position as a record number and an offset in
   that record, and one record in memory (io->buf): the record of the
   position once a read or a write has loaded it. The buffer always holds
   a whole record: read from the disk when the record is one of the file's,
   1Ah bytes when it lies past the end. A changed record is written back
   (BDOS random write) when the position leaves it, and at fflush and
   fclose. Every transfer names its record in the FCB's random record
   field, so the FCB's own sequential fields are never relied on. */
#ifndef Z80LINK_STREAMS_H
#define Z80LINK_STREAMS_H

#include <stdio.h>

/* FILE.flags: what the stream is; 0 for a free slot of the pool. */
#define __F_OPEN 0x01
#define __F_READ 0x02
#define __F_WRITE 0x04
#define __F_TEXT 0x08
#define __F_APPEND 0x10
#define __F_CONSOLE 0x20

/* FILE.state: what happened to it. */
#define __S_EOF 0x01
#define __S_ERROR 0x02
#define __S_LOADED 0x04 /* io->buf holds record rec */
#define __S_DIRTY 0x08  /* ... and differs from the disk */

#define __CTRL_Z 0x1A
#define __RECORD 128
#define __FILE_SLOTS (FOPEN_MAX - 3) /* the console streams are open too */

/* The FCB: drive, name, type, extent and allocation fields, then the
   random record r0 r1 r2 at 33. */
#define __FCB_SIZE 36
#define __FCB_R0 33

struct __z80link_fio {
  unsigned char fcb[__FCB_SIZE];
  unsigned char buf[__RECORD];
};

/* The BDOS functions the streams use. */
#define __BDOS_OPEN 15
#define __BDOS_CLOSE 16
#define __BDOS_DELETE 19
#define __BDOS_MAKE 22
#define __BDOS_RENAME 23
#define __BDOS_SET_DMA 26
#define __BDOS_READ_RANDOM 33
#define __BDOS_WRITE_RANDOM 34
#define __BDOS_FILE_SIZE 35

/* fgetc_fast.s and fputc_fast.s read and write FILE at these offsets. */
#include <stddef.h>
_Static_assert(offsetof(FILE, flags) == 0 && offsetof(FILE, off) == 1 && offsetof(FILE, rec) == 2 &&
                   offsetof(FILE, nrec) == 4 && offsetof(FILE, state) == 9 && offsetof(FILE, unget) == 10 &&
                   offsetof(FILE, io) == 12 && offsetof(struct __z80link_fio, buf) == 36,
               "the fast paths of fgetc and fputc know FILE's layout");
_Static_assert(__F_READ == 0x02 && __F_WRITE == 0x04 && __F_TEXT == 0x08 && __F_APPEND == 0x10 && __F_CONSOLE == 0x20 &&
                   __S_EOF == 0x01 && __S_LOADED == 0x04 && __S_DIRTY == 0x08,
               "the fast paths of fgetc and fputc know the flags");

/* The slow ways of fgetc and fputc, which do all of their work. */
int __fgetc(FILE* f);
int __fputc(int c, FILE* f);

extern FILE __files[__FILE_SLOTS];

/* exit's hook (cstart.o): a routine it calls before the program ends. */
extern void (*_exitfn)(void);

/* "D:NAME.EXT" into a cleared FCB; 0, or -1 for a name CP/M cannot have. */
int __fcbname(unsigned char* fcb, const char* name);

/* The record level (record.c). Each gives 0, or -1 after setting the
   stream's error flag. */
int __fload(FILE* f);                                    /* the buffer holds record rec */
int __fstore(FILE* f);                                   /* a changed record is on the disk */
int __fgo(FILE* f, unsigned int rec, unsigned char off); /* the position moves there */
int __fpeek(FILE* f);                                    /* the byte at the position; EOF past the file's records */
int __fstep(FILE* f);                                    /* the position moves one byte on */
int __fput(FILE* f, unsigned char c);                    /* c at the position, which moves on */

/* The end of the data: after the last record, or (text) at the first
   Ctrl-Z of the last record. */
int __fend(FILE* f, unsigned int* rec, unsigned char* off);

void __fcloseall(void);

#endif
