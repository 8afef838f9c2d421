; PUTC writes the character in A to the console (system call 2), keeping
; every register.
        .8080
        NAME    PUTC
        PUBLIC  PUTC

        CSEG
PUTC:   PUSH    PSW
        PUSH    B
        PUSH    D
        PUSH    H
        MOV     E,A
        MVI     C,2
        CALL    5
        POP     H
        POP     D
        POP     B
        POP     PSW
        RET

        END
