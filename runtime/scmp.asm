; SCMP compares HL with DE, signed, and answers in the flags as CMP does:
; Z when HL = DE, CY when HL < DE. BC, DE and HL are kept.
        .8080
        NAME    SCMP
        PUBLIC  SCMP
        EXTRN   UCMP

        CSEG
SCMP:   MOV     A,H
        XRA     D
        JP      UCMP            ; the same sign: they compare as unsigned
        MOV     A,D             ; signs differ: HL is the lower when it is
        CMP     H               ; the negative one, the one with the higher
        RET                     ; high byte (and they are not equal)

        END
