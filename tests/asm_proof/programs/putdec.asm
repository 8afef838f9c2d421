; PUTDEC writes HL as an unsigned decimal number without leading zeros,
; through PUTC. Registers are kept, but A and F.
        .8080
        NAME    PUTDEC
        PUBLIC  PUTDEC
        EXTRN   PUTC

        CSEG
PUTDEC: PUSH    B
        PUSH    H
        MVI     C,0             ; digits on the stack
DIGIT:  CALL    DIV10
        PUSH    PSW
        INR     C
        MOV     A,H
        ORA     L
        JNZ     DIGIT
WRITE:  POP     PSW             ; most significant digit first
        ADI     '0'
        CALL    PUTC
        DCR     C
        JNZ     WRITE
        POP     H
        POP     B
        RET

; DIV10: HL = HL / 10 and A = HL mod 10, one quotient bit a step.
DIV10:  MVI     B,16
        XRA     A
DSTEP:  DAD     H
        RAL
        CPI     10
        JC      DNEXT
        SUI     10
        INR     L
DNEXT:  DCR     B
        JNZ     DSTEP
        RET

        END
