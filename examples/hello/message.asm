; The greeting of the greeting program: initialised data only.
        .8080
        NAME    MESSAGE
        PUBLIC  GREETING

        DSEG
GREETING:
        DB      'Hello from the linker!',0DH,0AH,0

        END
