; EXIT ends the program through system call 0, the warm boot.
        .8080
        NAME    EXIT
        PUBLIC  EXIT

        CSEG
EXIT:   MVI     C,0
        JMP     5

        END
