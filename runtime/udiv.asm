; UDIV: HL = HL / DE and DE = HL mod DE, unsigned. BC is kept.
; Shift and subtract, one quotient bit per step. A divisor of 0 gives the
; quotient 0FFFFh and the dividend as the remainder.
        .8080
        NAME    UDIV
        PUBLIC  UDIV

        CSEG
UDIV:   PUSH    B
        MOV     B,D             ; BC = divisor
        MOV     C,E
        XCHG                    ; DE = dividend, shifted out into HL as the
        LXI     H,0             ; quotient bits are shifted into it
        MVI     A,16
STEP:   PUSH    PSW
        XCHG                    ; DE * 2, its top bit into the remainder;
                                ; the remainder is below 2^15 before this
                                ; step, so no bit of it is lost
        DAD     H
        XCHG
        MOV     A,L
        RAL
        MOV     L,A
        MOV     A,H
        RAL
        MOV     H,A
        MOV     A,L
        SUB     C
        MOV     L,A
        MOV     A,H
        SBB     B
        MOV     H,A
        JNC     BIT
        DAD     B               ; it did not go: back
        JMP     COUNT
BIT:    INX     D               ; quotient bit 1
COUNT:  POP     PSW
        DCR     A
        JNZ     STEP
        XCHG
        POP     B
        RET

        END
