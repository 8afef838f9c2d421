; STRLEN: HL = the number of characters of the string at HL before its NUL.
; BC and DE are kept.
        .8080
        NAME    STRLEN
        PUBLIC  STRLEN

        CSEG
STRLEN: PUSH    D
        LXI     D,0
NEXT:   MOV     A,M
        ORA     A
        JZ      DONE
        INX     H
        INX     D
        JMP     NEXT
DONE:   XCHG
        POP     D
        RET

        END
