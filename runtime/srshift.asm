; SRSHIFT: HL = HL shifted right by DE bits, copies of the sign bit coming in
; at the top; a count of 16 or more gives 0 or -1, as a count of 15 does.
; BC and DE are kept.
        .8080
        NAME    SRSHIFT
        PUBLIC  SRSHIFT

        CSEG
SRSHIFT:
        MOV     A,D
        ORA     A
        JNZ     MOST
        MOV     A,E
        CPI     16
        JC      COUNT
MOST:   MVI     A,15
COUNT:  ORA     A
        RZ
        PUSH    B
        MOV     B,A
STEP:   MOV     A,H             ; the sign bit into CY, then in at the top
        RAL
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

        END
