;  int getchar(void) for SDCC's own chain on CP/M (see crt0.s): BDOS
;  function 1, the Enter key's CR as '\n' (a LF echoed after it), Ctrl-Z as
;  EOF; the result in DE.
        .module getchar
        .area   _CODE
_getchar::
        ld      c, #1
        call    5
        cp      #0x1a
        jr      z, 2$
        cp      #13
        jr      nz, 1$
        ld      e, #10
        ld      c, #2
        call    5
        ld      a, #10
1$:     ld      e, a
        ld      d, #0
        ret
2$:     ld      de, #0xffff
        ret
