; STRCMP compares the string at HL with the string at DE, as unsigned bytes,
; and answers in the flags as CMP does: Z when they are equal, CY when the
; first character that differs is the lower at HL (a string that is the
; beginning of the other is the lower). BC, DE and HL are kept.
        .8080
        NAME    STRCMP
        PUBLIC  STRCMP

        CSEG
STRCMP: PUSH    D
        PUSH    H
NEXT:   LDAX    D
        CMP     M
        JNZ     DIFFER
        ORA     A               ; both end here: Z, and no CY
        JZ      DONE
        INX     D
        INX     H
        JMP     NEXT
DIFFER: CMC                     ; CMP took (DE) - (HL): turn it round
DONE:   POP     H
        POP     D
        RET

        END
