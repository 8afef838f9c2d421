; GETDEC reads the decimal number at HL, up to the first character that is
; no digit, into HL (modulo 65536). DE is used.
        .8080
        NAME    GETDEC
        PUBLIC  GETDEC

        CSEG
GETDEC: LXI     D,0             ; the value so far
GNEXT:  MOV     A,M
        SUI     '0'
        JC      GDONE
        CPI     10
        JNC     GDONE
        PUSH    H
        MOV     H,D             ; value * 10 + digit
        MOV     L,E
        DAD     H
        MOV     D,H
        MOV     E,L
        DAD     H
        DAD     H
        DAD     D
        MOV     E,A
        MVI     D,0
        DAD     D
        XCHG
        POP     H
        INX     H
        JMP     GNEXT
GDONE:  XCHG
        RET

        END
