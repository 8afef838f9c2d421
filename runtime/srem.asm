; SREM: HL = the signed remainder of HL / DE, with the sign of the dividend.
; BC and DE are kept. A divisor of 0 gives the dividend.
        .8080
        NAME    SREM
        PUBLIC  SREM
        EXTRN   SDIV

        CSEG
SREM:   PUSH    D
        CALL    SDIV
        XCHG
        POP     D
        RET

        END
