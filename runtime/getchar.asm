; int getchar(void): the next character typed at the console, read with
; echo (system call 1). The Enter key's CR (0Dh) comes back as '\n' (0Ah),
; and a LF is echoed after it, so that what follows starts on a new line.
; Ctrl-Z (1Ah), the end of a CP/M text, is the end of the input: EOF (-1),
; and EOF from then on. SDCC's convention: the result in DE; IX and IY are
; kept over the system call.
        .Z80
        NAME    GETCHAR
        PUBLIC  _getchar

BDOS    EQU     5
CONIN   EQU     1
CONOUT  EQU     2
CR      EQU     0DH
LF      EQU     0AH
EOFCH   EQU     1AH

        CSEG
_getchar:
        LD      A,(ENDED)
        OR      A
        JR      NZ,ATEND
        PUSH    IX
        PUSH    IY
        LD      C,CONIN
        CALL    BDOS
        CP      EOFCH
        JR      Z,EOFIN
        CP      CR
        JR      NZ,GOT
        LD      E,LF            ; Enter: echo the LF, return '\n'
        LD      C,CONOUT
        CALL    BDOS
        LD      A,LF
GOT:    POP     IY
        POP     IX
        LD      E,A
        LD      D,0
        RET
EOFIN:  POP     IY
        POP     IX
        LD      A,1
        LD      (ENDED),A
ATEND:  LD      DE,-1
        RET

        USEG
ENDED:  DS      1               ; not 0 once Ctrl-Z has been read

        END
