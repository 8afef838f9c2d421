/* z80link.h: the routines of z80link's C run-time (cstart.o) and runtime
   library (rt.lib) for C programs compiled by SDCC for the Z80 (zlcc).

   Every routine is declared with the calling convention it is written for,
   SDCC 4.2's default for -mz80 (__sdcccall(1)): the first argument in A
   (8 bits) or HL (16 bits), a second 16-bit argument in DE; a result in A
   (8 bits) or DE (16 bits). The console routines of rt.lib keep every
   register; the system at address 5 is expected to keep IX and IY, as
   CP/M 2.2's BDOS does (putchar, getchar, bdos and bdosw keep them
   themselves).

   putchar and getchar (stdio.h) are cstart's companions in rt.lib: a
   newline goes out as CR LF, the Enter key comes back as '\n', and Ctrl-Z
   is EOF. */
#ifndef Z80LINK_H
#define Z80LINK_H

/* Ends the program: the status is kept in the word __exitst, handed to the
   system as the program's return code (BDOS function 108, kept by CP/M 3,
   ignored by CP/M 2.2) and the machine goes back to the system (warm boot).
   Returning from main does the same with main's result. */
void exit(int status) __sdcccall(1);

/* Ends the program as exit(0xFFFE) does (CP/M 3's code of a program broken off). */
void abort(void) __sdcccall(1);

/* A system call: C = function, DE = de; bdos returns A, bdosw returns HL. */
unsigned char bdos(unsigned char function, unsigned int de) __sdcccall(1);
unsigned int bdosw(unsigned char function, unsigned int de) __sdcccall(1);

/* The console routines of rt.lib under their C names. */
void putch(char c) __sdcccall(1);         /* the character as it is (PUTC) */
void putstr(const char* s) __sdcccall(1); /* the characters up to the NUL, no line end (PUTS) */
void putnl(void) __sdcccall(1);           /* a line end, CR LF (PUTNL) */
void putu(unsigned int n) __sdcccall(1);  /* unsigned decimal, 0 to 65535 (PUTU) */
void putd(int n) __sdcccall(1);           /* signed decimal (PUTD) */
void puth(unsigned int n) __sdcccall(1);  /* four hexadecimal digits, upper case (PUTH) */

#endif
