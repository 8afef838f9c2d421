; PUTH writes HL to the console as four hexadecimal digits, upper case.
; Every register and the flags are kept.
; _puth is the same routine under its C name (z80link.h).
        .8080
        NAME    PUTH
        PUBLIC  PUTH, _puth
        EXTRN   PUTC

        CSEG
_puth:
PUTH:   PUSH    PSW
        MOV     A,H
        CALL    BYTE
        MOV     A,L
        CALL    BYTE
        POP     PSW
        RET

BYTE:   PUSH    PSW             ; the high digit of A, then the low one
        RRC
        RRC
        RRC
        RRC
        CALL    DIGIT
        POP     PSW
DIGIT:  ANI     0FH             ; 0-9 -> '0'-'9', 10-15 -> 'A'-'F'
        ADI     90H
        DAA
        ACI     40H
        DAA
        JMP     PUTC

        END
