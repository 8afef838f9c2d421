; URSHIFT: HL = HL shifted right by DE bits, zeros coming in at the top; a
; count of 16 or more gives 0. BC and DE are kept.
        .8080
        NAME    URSHIFT
        PUBLIC  URSHIFT

        CSEG
URSHIFT:
        MOV     A,D
        ORA     A
        JNZ     ZERO
        MOV     A,E
        CPI     16
        JNC     ZERO
        ORA     A
        RZ
        PUSH    B
        MOV     B,A
STEP:   ORA     A               ; a 0 comes in
        MOV     A,H
        RAR
        MOV     H,A
        MOV     A,L
        RAR
        MOV     L,A
        DCR     B
        JNZ     STEP
        POP     B
        RET
ZERO:   LXI     H,0
        RET

        END
