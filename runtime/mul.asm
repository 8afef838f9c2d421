; MUL: HL = HL * DE, the low 16 bits of the product (the same for signed and
; unsigned operands). BC and DE are kept.
        .8080
        NAME    MUL
        PUBLIC  MUL

        CSEG
MUL:    PUSH    B
        PUSH    D
        MOV     B,H             ; BC = multiplicand, DE = multiplier
        MOV     C,L
        LXI     H,0
        MVI     A,16
STEP:   DAD     H               ; product * 2, then add the multiplicand
        XCHG                    ; when the next bit of DE, from the top, is 1
        DAD     H
        XCHG
        JNC     NEXT
        DAD     B
NEXT:   DCR     A
        JNZ     STEP
        POP     D
        POP     B
        RET

        END
