/* stdio.h: C's streams on CP/M for programs that zlcc builds.

   SDCC's own stdio.h (included first) gives printf, sprintf, vprintf,
   puts, gets, getchar, putchar and _print_format on the console. This
   header adds the streams: FILE, stdin, stdout and stderr, and the file
   functions of c.lib, which work on CP/M files through the BDOS.

   The console streams: stdin reads through getchar (the Enter key comes
   back as '\n', Ctrl-Z is EOF); stdout and stderr write through putchar
   ('\n' goes out as CR LF). CP/M has one console, so stdout and stderr
   are the same screen; nothing of them is buffered, and fclose of one
   does nothing (and gives 0).

   Files: a name is "NAME.EXT" or "D:NAME.EXT" (drive A to P), at most 8
   characters of name and 3 of type, upper-cased; a name with a wildcard
   (? or *), a blank, a control character or one of < > . , ; : = [ ] | ( )
   / \ " inside it, or a part too long, is refused (fopen gives NULL,
   remove and rename non-zero). A CP/M file is whole 128-byte records:
   - Text mode (a mode without "b"): reading ends at the first Ctrl-Z
     (1Ah), and CR LF reads as '\n' (a CR alone stays a CR); writing '\n'
     writes CR LF, and a last record that the text does not fill is
     padded with 1Ah.
   - Binary mode ("rb", "wb", ...): the bytes as they are; the file ends
     after its last record, so a file written with a length that is no
     multiple of 128 reads back padded with 1Ah to the whole record.
   Modes: "r" opens a file that exists (NULL otherwise); "w" removes the
   file and makes it anew; "a" opens it, or makes it, and every write goes
   to its end (in text mode the end is the first Ctrl-Z of the last
   record); "+" adds writing to "r" and reading to "w" and "a". Between a
   write and a read of a "+" stream no fflush or fseek is needed.

   At most FOPEN_MAX streams are open at once, the three console streams
   among them (so five files). exit, and the return from main, flush and
   close every open file; a program that ends any other way (a jump to
   the warm boot) loses what its streams held. A stream keeps one record
   in memory: the data reaches the disk when the stream moves to another
   record, and at fflush, fclose and exit.

   Errors: a BDOS failure (disk or directory full, a record that cannot be
   read) sets the stream's error flag; fgetc, fputc, fflush and fclose
   then give EOF, fread and fwrite a short count, fprintf a negative
   number. Positions are byte offsets (in text mode a CR LF counts two);
   a file reaches at most 65535 records (8 MB less one record). */
#ifndef Z80LINK_STDIO_H
#define Z80LINK_STDIO_H

#include_next <stdio.h>

/* One stream. The fields are the run-time's own; a program uses only the
   functions below. */
typedef struct __z80link_file {
  unsigned char flags;      /* what the stream is and may do: __F_ bits */
  unsigned char off;        /* the position within the record, 0 to 127 */
  unsigned int rec;         /* the record of the position */
  unsigned int nrec;        /* the records of the file */
  unsigned int end_rec;     /* the end of an "a" stream: record and */
  unsigned char end_off;    /* offset */
  unsigned char state;      /* __S_ bits: eof, error, record loaded/changed */
  int unget;                /* the character ungetc gave back, or EOF */
  struct __z80link_fio* io; /* the FCB and record buffer of a file, NULL for the console */
} FILE;

typedef long fpos_t;

#define FOPEN_MAX 8
#define FILENAME_MAX 15
#define BUFSIZ 128
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

extern FILE __stdin, __stdout, __stderr;
#define stdin (&__stdin)
#define stdout (&__stdout)
#define stderr (&__stderr)

FILE* fopen(const char* name, const char* mode);
int fclose(FILE* f);
int fflush(FILE* f); /* fflush(NULL) flushes every stream */

int fgetc(FILE* f);
int getc(FILE* f);
int ungetc(int c, FILE* f); /* one character back; EOF when one is already back */
char* fgets(char* s, int n, FILE* f);
size_t fread(void* p, size_t size, size_t count, FILE* f);

int fputc(int c, FILE* f);
int putc(int c, FILE* f);
int fputs(const char* s, FILE* f); /* no line end added */
size_t fwrite(const void* p, size_t size, size_t count, FILE* f);
int fprintf(FILE* f, const char* format, ...);
int vfprintf(FILE* f, const char* format, va_list ap);

int feof(FILE* f);
int ferror(FILE* f);
void clearerr(FILE* f);

/* Positions are byte offsets from the start of the file; on the console
   they fail (-1). */
int fseek(FILE* f, long offset, int whence);
long ftell(FILE* f);
void rewind(FILE* f);
int fgetpos(FILE* f, fpos_t* pos);
int fsetpos(FILE* f, const fpos_t* pos);

/* 0 when done; non-zero for a bad name, a file that is not there, and
   (rename) a new name that is taken. */
int remove(const char* name);
int rename(const char* old_name, const char* new_name);

#endif
