;  int putchar(int c) for SDCC's own chain on CP/M (see crt0.s): c through
;  BDOS function 2, a newline as CR LF; c comes back in DE.
        .module putchar
        .area   _CODE
_putchar::
        ld      a, l
        cp      #10
        jr      nz, 1$
        push    hl
        ld      e, #13
        ld      c, #2
        call    5
        pop     hl
1$:     push    hl
        ld      e, l
        ld      c, #2
        call    5
        pop     de
        ld      d, #0
        ret
