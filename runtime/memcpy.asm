; MEMCPY copies BC bytes from DE to HL. When the blocks overlap it copies as
; if through a buffer: from the top down when the destination lies above the
; source. BC, DE and HL are kept.
        .8080
        NAME    MEMCPY
        PUBLIC  MEMCPY

        CSEG
MEMCPY: MOV     A,B
        ORA     C
        RZ
        PUSH    B
        PUSH    D
        PUSH    H
        MOV     A,E             ; CY when the source lies below the destination
        SUB     L
        MOV     A,D
        SBB     H
        JC      DOWN
UP:     LDAX    D
        MOV     M,A
        INX     D
        INX     H
        DCX     B
        MOV     A,B
        ORA     C
        JNZ     UP
        JMP     DONE
DOWN:   DAD     B               ; from the last byte of each block
        DCX     H
        XCHG
        DAD     B
        DCX     H
        XCHG
BACK:   LDAX    D
        MOV     M,A
        DCX     D
        DCX     H
        DCX     B
        MOV     A,B
        ORA     C
        JNZ     BACK
DONE:   POP     H
        POP     D
        POP     B
        RET

        END
