; PUTS writes the string at HL, up to its NUL, to the console.
; Every register and the flags are kept.
; _putstr is the same routine under its C name (z80link.h).
        .8080
        NAME    PUTS
        PUBLIC  PUTS, _putstr
        EXTRN   PUTC

        CSEG
_putstr:
PUTS:   PUSH    PSW
        PUSH    H
NEXT:   MOV     A,M
        ORA     A
        JZ      DONE
        CALL    PUTC
        INX     H
        JMP     NEXT
DONE:   POP     H
        POP     PSW
        RET

        END
