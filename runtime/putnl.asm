; PUTNL writes a line end, CR LF, to the console.
; Every register and the flags are kept.
; _putnl is the same routine under its C name (z80link.h).
        .8080
        NAME    PUTNL
        PUBLIC  PUTNL, _putnl
        EXTRN   PUTC

        CSEG
_putnl:
PUTNL:  PUSH    PSW
        MVI     A,0DH
        CALL    PUTC
        MVI     A,0AH
        CALL    PUTC
        POP     PSW
        RET

        END
