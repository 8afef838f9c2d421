; PUTS writes the string at HL, up to its NUL, to the console.
; Every register and the flags are kept.
        .8080
        NAME    PUTS
        PUBLIC  PUTS
        EXTRN   PUTC

        CSEG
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
