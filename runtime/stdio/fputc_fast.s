;  fputc and putc: the bytes that go into the loaded record and need
;  nothing else, put here; every other (the record's last byte, a record
;  not loaded, '\n' in text mode, an "a" stream, the console, a stream that
;  does not write) goes to ___fputc (fputc.c), which does all of fputc.
;
;  Here the byte is stored at the position, which moves on; the record is
;  marked changed, a character given back is dropped, and a record past the
;  end makes the file's records one more. The offsets into FILE are those
;  of stdio.h; streams.h holds the C compiler to them.
;
;  SDCC's convention: c in HL, f in DE, the result in DE.
        .module fputc_fast
        .globl  ___fputc

        .area   _CODE
_putc::
_fputc::
        ld      c, l            ; C = the character
        push    hl              ; c and f, for the slow way
        push    de
        ex      de, hl          ; HL = f
        ld      a, (hl)         ; flags: writes where it stands, no console
        and     a, #0x34
        cp      a, #0x04
        jr      NZ, 00190$
        bit     3, (hl)         ; text: '\n' the slow way
        jr      Z, 00101$
        ld      a, c
        cp      a, #0x0A
        jr      Z, 00190$
00101$:
        ld      de, #9          ; state: the record loaded
        add     hl, de
        bit     2, (hl)
        jr      Z, 00190$
        ld      de, #-7         ; rec: not 0FFFFh, which no file reaches
        add     hl, de
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        ld      a, e
        and     a, d
        inc     a
        jr      Z, 00190$
        dec     hl              ; off: not the record's last byte
        dec     hl
        ld      a, (hl)
        cp      a, #127
        jr      Z, 00190$
        inc     (hl)            ; from here on the byte is put: ++off
        ld      b, a            ; B = where
        inc     hl              ; nrec = rec + 1 when rec >= nrec
        inc     hl
        inc     hl
        ld      a, e
        sub     a, (hl)
        inc     hl
        ld      a, d
        sbc     a, (hl)
        jr      C, 00102$
        inc     de
        ld      (hl), d
        dec     hl
        ld      (hl), e
        inc     hl
00102$:
        ld      de, #4          ; state: changed
        add     hl, de
        set     3, (hl)
        inc     hl              ; unget = EOF
        ld      (hl), #0xFF
        inc     hl
        ld      (hl), #0xFF
        inc     hl              ; io, at 12
        ld      a, (hl)
        inc     hl
        ld      h, (hl)
        ld      l, a
        ld      de, #36         ; its record, behind the FCB
        add     hl, de
        ld      e, b
        ld      d, #0
        add     hl, de
        ld      (hl), c
        pop     af              ; the arguments
        pop     af
        ld      e, c            ; DE = the character, as an unsigned char
        ret
00190$:
        pop     de
        pop     hl
        jp      ___fputc
