; Sum and product: a program written against the runtime library.
;
; It reads whole numbers from the console, one to a line (a '-' in front for
; a negative one), until an empty line or the end of the input, then prints
; their sum and their product. The arithmetic is 16-bit, so both wrap modulo
; 65536; they are printed as signed numbers. With no numbers the sum is 0
; and the product 1.
;
; Build it with the start-up module in front and the library behind:
;   zlas main.asm && linker -o sumprod.com ${CLIB80}start.o main.o -lrt
; and run it:
;   printf '12\n-3\n7\n' | zlrun sumprod.com
        .8080
        NAME    SUMPROD
        PUBLIC  MAIN
        EXTRN   GETS, PUTS, PUTD, PUTC, PUTNL, MUL

LINELEN EQU     16              ; a line holds up to 15 characters

        CSEG
MAIN:   LXI     H,PROMPT
        CALL    PUTS
        LXI     H,LINE
        LXI     D,LINELEN
        CALL    GETS            ; HL = the number of characters
        MVI     A,0AH           ; the console echoed the line end as CR
        CALL    PUTC
        MOV     A,H
        ORA     L
        JZ      REPORT
        LXI     H,LINE
        CALL    NUMBER
        JC      NOTNUM
        XCHG                    ; DE = the number
        LHLD    SUM
        DAD     D
        SHLD    SUM
        LHLD    PROD
        CALL    MUL
        SHLD    PROD
        JMP     MAIN
NOTNUM: LXI     H,BADNUM
        CALL    PUTS
        CALL    PUTNL
        JMP     MAIN

REPORT: LXI     H,SUMIS
        CALL    PUTS
        LHLD    SUM
        CALL    PUTD
        CALL    PUTNL
        LXI     H,PRODIS
        CALL    PUTS
        LHLD    PROD
        CALL    PUTD
        JMP     PUTNL           ; and back to the start-up module

; NUMBER: HL = the value of the decimal number in the string at HL, with an
; optional '-' in front; CY when the string is not such a number.
NUMBER: MVI     C,0             ; C = 1 for a '-'
        MOV     A,M
        CPI     '-'
        JNZ     FIRST
        INR     C
        INX     H
FIRST:  MOV     A,M
        ORA     A
        JZ      NOTONE          ; no digit at all
        LXI     D,0             ; DE = the value so far
DIGIT:  MOV     A,M
        SUI     '0'
        JC      NOTONE
        CPI     10
        CMC
        JC      NOTONE
        PUSH    H
        PUSH    PSW
        XCHG                    ; value * 10 + digit
        LXI     D,10
        CALL    MUL
        POP     PSW
        MOV     E,A
        MVI     D,0
        DAD     D
        XCHG
        POP     H
        INX     H
        MOV     A,M
        ORA     A
        JNZ     DIGIT
        XCHG
        DCR     C
        JNZ     DONE
        MOV     A,L             ; HL = -HL
        CMA
        MOV     L,A
        MOV     A,H
        CMA
        MOV     H,A
        INX     H
DONE:   ORA     A               ; no CY: a number
        RET
NOTONE: STC
        RET

        DSEG
PROMPT: DB      '> ',0
BADNUM: DB      'not a number',0
SUMIS:  DB      'sum: ',0
PRODIS: DB      'product: ',0
PROD:   DW      1

        USEG                    ; cleared by the start-up module
SUM:    DS      2
LINE:   DS      LINELEN

        END
