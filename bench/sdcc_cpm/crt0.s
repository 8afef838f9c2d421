;  A CP/M start-up module for SDCC's own tool chain (sdasz80, sdldz80 and
;  its z80.lib), so that a C program built with it runs on the same machine
;  as one built by zlcc: the benchmark's peer and the regression suite's
;  reference. It does what cstart.o does with SDCC's areas: the stack below
;  the system, _DATA cleared and _INITIALIZER copied to _INITIALIZED, the
;  _GSINIT code, argc and argv from the command tail, main, and exit to the
;  warm boot with the status in HL. The console routines are the modules of
;  cpm.lib beside it (putchar.s, getchar.s, bdos.s), so that a program's own
;  putchar wins. Link it first:
;
;    sdasz80 -o crt0.rel crt0.s
;    for m in putchar getchar bdos; do sdasz80 -o $m.rel $m.s; done
;    sdar -rc cpm.lib putchar.rel getchar.rel bdos.rel
;    sdcc -mz80 --no-std-crt0 --code-loc 0x200 --data-loc 0 crt0.rel prog.rel cpm.lib -o prog.ihx
        .module crt0
        .globl  l__DATA, s__DATA, l__INITIALIZER, s__INITIALIZED, s__INITIALIZER
        .globl  _main
        .area   _HEADER (ABS)
        .org    0x100
init:
        ld      sp, (6)
        call    gsinit
        ; argc/argv from 0x80
        ld      hl, #0x80
        ld      c, (hl)
        ld      b, #0
        inc     hl
        ld      de, #argbuf
        ld      a, c
        or      a
        jr      z, 1$
        ldir
1$:     xor     a
        ld      (de), a
        ld      hl, #noname
        ld      (argv), hl
        ld      hl, #argbuf
        ld      de, #argv+2
        ld      bc, #1
2$:     ld      a, (hl)
        or      a
        jr      z, 5$
        cp      #0x20
        jr      z, 4$
        ex      de, hl
        ld      (hl), e
        inc     hl
        ld      (hl), d
        inc     hl
        ex      de, hl
        inc     bc
3$:     inc     hl
        ld      a, (hl)
        or      a
        jr      z, 5$
        cp      #0x20
        jr      nz, 3$
        ld      (hl), #0
4$:     inc     hl
        jr      2$
5$:     xor     a
        ld      (de), a
        inc     de
        ld      (de), a
        ld      h, b
        ld      l, c
        ld      de, #argv
        call    _main
        ex      de, hl
        jp      _exit

        .area   _HOME
        .area   _CODE
        .area   _INITIALIZER
        .area   _GSINIT
        .area   _GSFINAL
        .area   _DATA
        .area   _INITIALIZED
        .area   _BSEG
        .area   _BSS
        .area   _HEAP

        .area   _CODE
_exit::
        jp      0               ; the status is in HL
noname: .db 0
        .area   _DATA
argbuf: .ds 128
argv:   .ds 132
        .area   _GSINIT
gsinit::
        ld      bc, #l__DATA
        ld      a, b
        or      a, c
        jr      Z, zeroed_data
        ld      hl, #s__DATA
        ld      (hl), #0x00
        dec     bc
        ld      a, b
        or      a, c
        jr      Z, zeroed_data
        ld      e, l
        ld      d, h
        inc     de
        ldir
zeroed_data:
        ld      bc, #l__INITIALIZER
        ld      a, b
        or      a, c
        jr      Z, gsinit_next
        ld      de, #s__INITIALIZED
        ld      hl, #s__INITIALIZER
        ldir
gsinit_next:
        .area   _GSFINAL
        ret
