; PUTD writes HL to the console as a signed decimal number, -32768 to 32767.
; Every register and the flags are kept.
; _putd is the same routine under its C name (z80link.h).
        .8080
        NAME    PUTD
        PUBLIC  PUTD, _putd
        EXTRN   PUTU, PUTC

        CSEG
_putd:
PUTD:   PUSH    PSW
        PUSH    H
        MOV     A,H
        ORA     A
        JP      DIGITS
        MVI     A,'-'
        CALL    PUTC
        MOV     A,L             ; HL = -HL; -32768 stays 8000h, which
        CMA                     ; PUTU writes as 32768
        MOV     L,A
        MOV     A,H
        CMA
        MOV     H,A
        INX     H
DIGITS: CALL    PUTU
        POP     H
        POP     PSW
        RET

        END
