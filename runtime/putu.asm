; PUTU writes HL to the console as an unsigned decimal number, 0 to 65535.
; Every register and the flags are kept.
; _putu is the same routine under its C name (z80link.h).
        .8080
        NAME    PUTU
        PUBLIC  PUTU, _putu
        EXTRN   UDIV, PUTC

        CSEG
_putu:
PUTU:   PUSH    PSW
        PUSH    B
        PUSH    D
        PUSH    H
        MVI     B,0             ; B counts the digits on the stack
SPLIT:  LXI     D,10
        CALL    UDIV            ; HL = HL / 10, DE = the last digit
        PUSH    D
        INR     B
        MOV     A,H
        ORA     L
        JNZ     SPLIT
WRITE:  POP     D               ; the digits come back first to last
        MOV     A,E
        ADI     '0'
        CALL    PUTC
        DCR     B
        JNZ     WRITE
        POP     H
        POP     D
        POP     B
        POP     PSW
        RET

        END
