; STRCPY copies the string at DE, with its NUL, to HL. BC, DE and HL are kept.
        .8080
        NAME    STRCPY
        PUBLIC  STRCPY

        CSEG
STRCPY: PUSH    D
        PUSH    H
NEXT:   LDAX    D
        MOV     M,A
        INX     D
        INX     H
        ORA     A
        JNZ     NEXT
        POP     H
        POP     D
        RET

        END
