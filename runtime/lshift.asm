; LSHIFT: HL = HL shifted left by DE bits; a count of 16 or more gives 0.
; BC and DE are kept.
        .8080
        NAME    LSHIFT
        PUBLIC  LSHIFT

        CSEG
LSHIFT: MOV     A,D
        ORA     A
        JNZ     ZERO
        MOV     A,E
        CPI     16
        JNC     ZERO
        ORA     A
        RZ
STEP:   DAD     H
        DCR     A
        JNZ     STEP
        RET
ZERO:   LXI     H,0
        RET

        END
