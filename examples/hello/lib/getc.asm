; GETC reads one character from the console into A (system call 1).
        .8080
        NAME    GETC
        PUBLIC  GETC

        CSEG
GETC:   MVI     C,1
        JMP     5

        END
