; The sorting program, in Zilog Z80 mnemonics: prints a table of numbers,
; sorts it with SORT of sort.asm and prints it again. The numbers go out
; through PUTDEC and the text through PUTS, both from the library numio.lib.
        .Z80
        NAME    MAIN
        PUBLIC  MAIN, TABLE, COUNT
        EXTRN   SORT            ; sort.asm
        EXTRN   PUTS, PUTC, PUTDEC ; numio.lib

        CSEG
MAIN:   LD      SP,STACK
        LD      HL,BEFORE
        CALL    PUTS
        CALL    SHOW
        CALL    SORT
        LD      HL,AFTER
        CALL    PUTS
        CALL    SHOW
        JP      0               ; warm boot

; SHOW: prints the COUNT words of TABLE in decimal, a blank between two,
; then CR LF. IX walks the table.
SHOW:   LD      IX,TABLE
        LD      B,COUNT
        JR      FIRST
NEXT:   LD      A,' '
        CALL    PUTC
FIRST:  LD      L,(IX+0)
        LD      H,(IX+1)
        CALL    PUTDEC
        INC     IX
        INC     IX
        DJNZ    NEXT
        LD      HL,CRLF
        JP      PUTS

        DSEG
BEFORE: DB      'unsorted: ',0
AFTER:  DB      'sorted:   ',0
CRLF:   DB      0DH,0AH,0
TABLE:  DW      4711, 42, 65535, 0, 1000, 42, 7, 31415, 9, 2718, 100, 1
COUNT   EQU     ($-TABLE)/2
        DS      64              ; the stack
STACK:

        END     MAIN
