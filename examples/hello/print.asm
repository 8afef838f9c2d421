; The console routine of the greeting program.
;
; PUTS writes the NUL-terminated string at HL to the console, one character
; at a time through system call 2 at address 5.
        .8080
        NAME    PRINT
        PUBLIC  PUTS

BDOS    EQU     5
CONOUT  EQU     2

        CSEG
PUTS:   MOV     A,M
        ORA     A
        RZ
        PUSH    H
        MOV     E,A
        MVI     C,CONOUT
        CALL    BDOS
        POP     H
        INX     H
        JMP     PUTS

        END
