;  fgetc and getc: the bytes that need nothing but a step on, taken here;
;  every other (the first of a record, its last, a CR or Ctrl-Z in text
;  mode, an ungetc'd character, the end, the console, an error) goes to
;  ___fgetc (fgetc.c), which does all of fgetc.
;
;  A byte is taken here when the record is loaded and the end not met, no
;  character is given back, the stream reads, the position is inside the
;  file's records and not at the record's last byte, and in text mode the
;  byte is neither CR nor Ctrl-Z. The offsets into FILE are those of
;  stdio.h; streams.h holds the C compiler to them.
;
;  SDCC's convention: f in HL, the result in DE.
        .module fgetc_fast
        .globl  ___fgetc

        .area   _CODE
_getc::
_fgetc::
        push    hl              ; f, for the slow way
        ld      bc, #9          ; state: loaded, not at the end
        add     hl, bc
        ld      a, (hl)
        and     a, #0x05
        cp      a, #0x04
        jr      NZ, 00190$
        inc     hl              ; unget: EOF (its high byte FF)
        inc     hl
        ld      a, (hl)
        inc     a
        jr      NZ, 00190$
        pop     hl
        push    hl
        ld      c, (hl)         ; C = flags: the stream reads
        bit     1, c
        jr      Z, 00190$
        inc     hl              ; off: not the record's last byte
        ld      a, (hl)
        cp      a, #127
        jr      Z, 00190$
        ld      b, a
        inc     hl              ; rec < nrec
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        inc     hl
        ld      a, e
        sub     a, (hl)
        inc     hl
        ld      a, d
        sbc     a, (hl)
        jr      NC, 00190$
        ld      de, #7          ; io, at 12
        add     hl, de
        ld      a, (hl)
        inc     hl
        ld      h, (hl)
        ld      l, a
        ld      de, #36         ; its record, behind the FCB
        add     hl, de
        ld      e, b
        ld      d, #0
        add     hl, de
        ld      e, (hl)         ; DE = the byte
        bit     3, c            ; text: CR and Ctrl-Z the slow way
        jr      Z, 00101$
        ld      a, e
        cp      a, #0x0D
        jr      Z, 00190$
        cp      a, #0x1A
        jr      Z, 00190$
00101$:
        pop     hl              ; ++off
        inc     hl
        inc     (hl)
        ret
00190$:
        pop     hl
        jp      ___fgetc
