; int putchar(int c): writes the character c to the console (system call 2)
; and returns it (as an unsigned char). A newline, '\n' (0Ah), goes out as
; the line end of CP/M, CR LF (0Dh 0Ah); every other character goes out as
; it is. SDCC's convention: c in HL, the result in DE; IX and IY are kept
; over the system call.
        .Z80
        NAME    PUTCHAR
        PUBLIC  _putchar

BDOS    EQU     5
CONOUT  EQU     2
CR      EQU     0DH
LF      EQU     0AH

        CSEG
_putchar:
        LD      A,L
        CP      LF
        JR      NZ,ONE
        LD      E,CR
        CALL    WRITE
ONE:    LD      E,L
        CALL    WRITE
        LD      D,0             ; the result: the character written
        RET

WRITE:  PUSH    HL              ; system call 2 with E; keeps HL, E, IX, IY
        PUSH    DE
        PUSH    IX
        PUSH    IY
        LD      C,CONOUT
        CALL    BDOS
        POP     IY
        POP     IX
        POP     DE
        POP     HL
        RET

        END
