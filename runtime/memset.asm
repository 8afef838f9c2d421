; MEMSET fills BC bytes from HL on with the byte in E. BC, DE and HL are kept.
        .8080
        NAME    MEMSET
        PUBLIC  MEMSET

        CSEG
MEMSET: MOV     A,B
        ORA     C
        RZ
        PUSH    B
        PUSH    H
FILL:   MOV     M,E
        INX     H
        DCX     B
        MOV     A,B
        ORA     C
        JNZ     FILL
        POP     H
        POP     B
        RET

        END
