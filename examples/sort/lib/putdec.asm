; PUTDEC writes HL as an unsigned decimal number without leading zeros,
; through PUTC. Registers are kept, but F.
        .Z80
        NAME    PUTDEC
        PUBLIC  PUTDEC
        EXTRN   PUTC

        CSEG
PUTDEC: PUSH    AF
        PUSH    BC
        PUSH    HL
        LD      B,0             ; digits on the stack
DIGIT:  CALL    DIV10
        PUSH    AF
        INC     B
        LD      A,H
        OR      L
        JR      NZ,DIGIT
WRITE:  POP     AF              ; most significant digit first
        ADD     A,'0'
        CALL    PUTC
        DJNZ    WRITE
        POP     HL
        POP     BC
        POP     AF
        RET

; DIV10: HL = HL / 10 and A = HL mod 10, one quotient bit a step.
DIV10:  PUSH    BC
        LD      B,16
        XOR     A
DSTEP:  ADD     HL,HL
        RLA
        CP      10
        JR      C,DNEXT
        SUB     10
        INC     L
DNEXT:  DJNZ    DSTEP
        POP     BC
        RET

        END
