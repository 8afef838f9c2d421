; PUTC writes the character in A to the console (system call 2).
; Every register and the flags are kept.
; _putch is the same routine under its C name (z80link.h).
        .8080
        NAME    PUTC
        PUBLIC  PUTC, _putch

BDOS    EQU     5
CONOUT  EQU     2

        CSEG
_putch:
PUTC:   PUSH    PSW
        PUSH    B
        PUSH    D
        PUSH    H
        MOV     E,A
        MVI     C,CONOUT
        CALL    BDOS
        POP     H
        POP     D
        POP     B
        POP     PSW
        RET

        END
