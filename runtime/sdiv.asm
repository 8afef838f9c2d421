; SDIV: HL = HL / DE truncated toward zero, DE = the remainder, which takes
; the sign of the dividend; signed. BC is kept. The division is done on the
; magnitudes by UDIV and the signs put back, so a divisor of 0 gives -1 for
; a dividend of 0 or more and +1 for a negative one, with the dividend as
; the remainder; -32768 / -1 wraps to -32768.
        .8080
        NAME    SDIV
        PUBLIC  SDIV
        EXTRN   UDIV

        CSEG
SDIV:   PUSH    B
        MOV     A,H
        MOV     C,A             ; C bit 7: the sign of the remainder
        XRA     D
        MOV     B,A             ; B bit 7: the sign of the quotient
        MOV     A,H
        ORA     A
        CM      NEGHL
        MOV     A,D
        ORA     A
        JP      DIVIDE
        XCHG
        CALL    NEGHL
        XCHG
DIVIDE: CALL    UDIV
        MOV     A,B
        ORA     A
        CM      NEGHL
        MOV     A,C
        ORA     A
        JP      DONE
        XCHG
        CALL    NEGHL
        XCHG
DONE:   POP     B
        RET

NEGHL:  MOV     A,L             ; HL = -HL
        CMA
        MOV     L,A
        MOV     A,H
        CMA
        MOV     H,A
        INX     H
        RET

        END
