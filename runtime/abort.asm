; void abort(void): ends the program at once, as exit(0FFFEh) does: the
; return code CP/M 3 gives a program that was broken off.
        .Z80
        NAME    ABORT
        PUBLIC  _abort
        EXTRN   _exit

        CSEG
_abort: LD      HL,0FFFEH
        JP      _exit

        END
