; PUTNL writes a line end, CR LF, to the console.
; Every register and the flags are kept.
        .8080
        NAME    PUTNL
        PUBLIC  PUTNL
        EXTRN   PUTC

        CSEG
PUTNL:  PUSH    PSW
        MVI     A,0DH
        CALL    PUTC
        MVI     A,0AH
        CALL    PUTC
        POP     PSW
        RET

        END
