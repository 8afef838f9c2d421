; MEMCMP compares BC bytes at HL with those at DE, as unsigned bytes, and
; answers in the flags as CMP does: Z when the blocks are equal (a count of 0
; is), CY when the first byte that differs is the lower at HL.
; BC, DE and HL are kept.
        .8080
        NAME    MEMCMP
        PUBLIC  MEMCMP

        CSEG
MEMCMP: PUSH    B
        PUSH    D
        PUSH    H
        MOV     A,B
        ORA     C
        JZ      DONE            ; Z, and no CY
NEXT:   LDAX    D
        CMP     M
        JNZ     DIFFER
        INX     D
        INX     H
        DCX     B
        MOV     A,B
        ORA     C
        JNZ     NEXT
        JMP     DONE
DIFFER: CMC                     ; CMP took (DE) - (HL): turn it round
DONE:   POP     H
        POP     D
        POP     B
        RET

        END
