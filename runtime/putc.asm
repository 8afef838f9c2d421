; PUTC writes the character in A to the console (system call 2).
; Every register and the flags are kept.
        .8080
        NAME    PUTC
        PUBLIC  PUTC

BDOS    EQU     5
CONOUT  EQU     2

        CSEG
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
