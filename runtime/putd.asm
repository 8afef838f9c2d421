; PUTD writes HL to the console as a signed decimal number, -32768 to 32767.
; Every register and the flags are kept.
        .8080
        NAME    PUTD
        PUBLIC  PUTD
        EXTRN   PUTU, PUTC

        CSEG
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
