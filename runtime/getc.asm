; GETC reads the next character from the console into A (system call 1,
; which echoes it); 1Ah at the end of the input. BC, DE and HL are kept.
        .8080
        NAME    GETC
        PUBLIC  GETC

BDOS    EQU     5
CONIN   EQU     1

        CSEG
GETC:   PUSH    B
        PUSH    D
        PUSH    H
        MVI     C,CONIN
        CALL    BDOS
        POP     H
        POP     D
        POP     B
        RET

        END
