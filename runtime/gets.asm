; GETS reads a line from the console (system call 10) into the buffer at HL
; of DE bytes: at most DE-1 characters (and at most 255) followed by a NUL.
; What does not fit is dropped, the line end is not stored. HL = the number
; of characters stored. DE = 0 reads and stores nothing. BC and DE are kept.
        .8080
        NAME    GETS
        PUBLIC  GETS
        EXTRN   MEMCPY

BDOS    EQU     5
RDLINE  EQU     10

        CSEG
GETS:   PUSH    B
        PUSH    D
        MOV     A,D
        ORA     E
        JZ      NONE
        DCX     D               ; room for characters: DE-1, at most 255
        MOV     A,D
        ORA     A
        JZ      ROOM
        MVI     E,255
ROOM:   PUSH    H
        LXI     H,LINE          ; the system's buffer: room, count, text
        MOV     M,E
        XCHG
        MVI     C,RDLINE
        CALL    BDOS
        POP     H
        LDA     LINE+1
        MOV     C,A
        MVI     B,0
        LXI     D,LINE+2
        CALL    MEMCPY
        DAD     B
        MVI     M,0
        MOV     H,B
        MOV     L,C
        JMP     DONE
NONE:   LXI     H,0
DONE:   POP     D
        POP     B
        RET

        USEG
LINE:   DS      2+255

        END
