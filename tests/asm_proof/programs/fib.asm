; Asks how many Fibonacci numbers to print, reads the answer as a line, and
; prints that many (at most 25, the ones below 65536). Intel 8080 mnemonics;
; the decimal conversions come from the library decio.lib.
        .8080
        NAME    FIB
        EXTRN   PUTDEC, PUTC, GETDEC

SYSCALL MACRO   FN, ARG
        LXI     D,ARG
        MVI     C,FN
        CALL    5
        ENDM

MOST    EQU     25

        CSEG
START:  LXI     SP,STACK
        SYSCALL 9, PROMPT
        SYSCALL 10, LINE
        SYSCALL 9, CRLF
        LXI     H,LINE+2
        CALL    GETDEC          ; HL = how many
        MOV     A,H
        ORA     A
        JNZ     TOOMANY
        MOV     A,L
        CPI     MOST+1
        JC      COUNTED
TOOMANY:MVI     L,MOST
COUNTED:MOV     B,L
        LXI     H,0             ; HL, DE: two numbers in a row
        LXI     D,1
NEXT:   MOV     A,B
        ORA     A
        JZ      DONE
        CALL    PUTDEC
        MVI     A,' '
        CALL    PUTC
        DAD     D               ; HL = the sum, DE = the later one
        XCHG
        DCR     B
        JMP     NEXT
DONE:   SYSCALL 9, CRLF
        JMP     0

        DSEG
PROMPT: DB      'How many? $'
CRLF:   DB      0DH,0AH,'$'
LINE:   DB      8,0             ; a line of up to 8 characters
        DS      8
        DS      32
STACK:

        END     START
