; PUTC writes the character in A to the console (system call 2); PUTS the
; NUL-terminated string at HL. Both leave every register but F (and PUTS's
; HL, which ends after the string) as they found them.
        .Z80
        NAME    PUTC
        PUBLIC  PUTC, PUTS

BDOS    EQU     5
CONOUT  EQU     2

        CSEG
PUTC:   PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    HL
        LD      E,A
        LD      C,CONOUT
        CALL    BDOS
        POP     HL
        POP     DE
        POP     BC
        POP     AF
        RET

PUTS:   PUSH    AF
PUTS1:  LD      A,(HL)
        INC     HL
        OR      A
        JR      Z,PUTS2
        CALL    PUTC
        JR      PUTS1
PUTS2:  POP     AF
        RET

        END
