; UCMP compares HL with DE, unsigned, and answers in the flags as CMP does:
; Z when HL = DE, CY when HL < DE. BC, DE and HL are kept.
        .8080
        NAME    UCMP
        PUBLIC  UCMP

        CSEG
UCMP:   MOV     A,H
        CMP     D
        RNZ
        MOV     A,L
        CMP     E
        RET

        END
