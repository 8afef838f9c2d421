; What the runtime tests print after each call of a routine, through the
; library's own console output (whose tables come first): a "|", then the
; registers in hexadecimal, then a line end.
;
;   SHOWREG   |HL DE BC
;   SHOWALL   |00AA HL DE BC   AA is A
;   SHOWFLG   |zc HL DE BC     z is Z or -, c is C or -
;   SHOWBUF   |the 16 bytes of BUF as characters (a NUL as .) HL DE BC
;   RESET     fills BUF with 'ABCDEFGHIJKLMNOP'; keeps every register
        .8080
        NAME    SHOW
        PUBLIC  SHOWREG, SHOWALL, SHOWFLG, SHOWBUF, RESET, BUF
        EXTRN   PUTC, PUTH, PUTNL

BUFLEN  EQU     16

        CSEG
SHOWALL:
        CALL    BAR
        PUSH    H
        MOV     L,A
        MVI     H,0
        CALL    PUTH
        POP     H
        JMP     REGS

SHOWFLG:
        CALL    BAR
        PUSH    PSW             ; PUTC keeps the flags
        MVI     A,'-'
        JNZ     NOTZ
        MVI     A,'Z'
NOTZ:   CALL    PUTC
        MVI     A,'-'
        JNC     NOTC
        MVI     A,'C'
NOTC:   CALL    PUTC
        POP     PSW
        JMP     REGS

SHOWBUF:
        CALL    BAR
        PUSH    H
        PUSH    B
        LXI     H,BUF
        MVI     B,BUFLEN
CHAR:   MOV     A,M
        ORA     A
        JNZ     PRINT
        MVI     A,'.'
PRINT:  CALL    PUTC
        INX     H
        DCR     B
        JNZ     CHAR
        POP     B
        POP     H
        JMP     REGS

SHOWREG:
        CALL    BAR
        JMP     HLDEBC
REGS:   CALL    BLANK
HLDEBC: CALL    PUTH
        CALL    BLANK
        XCHG
        CALL    PUTH
        XCHG
        CALL    BLANK
        PUSH    H
        MOV     H,B
        MOV     L,C
        CALL    PUTH
        POP     H
        JMP     PUTNL

BAR:    PUSH    PSW
        MVI     A,'|'
        CALL    PUTC
        POP     PSW
        RET
BLANK:  PUSH    PSW
        MVI     A,' '
        CALL    PUTC
        POP     PSW
        RET

RESET:  PUSH    PSW
        PUSH    B
        PUSH    D
        PUSH    H
        LXI     D,PATTERN
        LXI     H,BUF
        MVI     B,BUFLEN
COPY:   LDAX    D
        MOV     M,A
        INX     D
        INX     H
        DCR     B
        JNZ     COPY
        POP     H
        POP     D
        POP     B
        POP     PSW
        RET

        DSEG
PATTERN:
        DB      'ABCDEFGHIJKLMNOP'
BUF:    DS      BUFLEN
        DB      0               ; BUF as a string ends here at the latest

        END
