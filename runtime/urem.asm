; UREM: HL = HL mod DE, unsigned. BC and DE are kept. A divisor of 0 gives
; the dividend.
        .8080
        NAME    UREM
        PUBLIC  UREM
        EXTRN   UDIV

        CSEG
UREM:   PUSH    D
        CALL    UDIV
        XCHG
        POP     D
        RET

        END
