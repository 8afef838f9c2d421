; System calls from C:
;   unsigned char bdos(unsigned char function, unsigned int de)
;       calls the system at address 5 with C = function and DE = de and
;       returns what it leaves in A;
;   unsigned int bdosw(unsigned char function, unsigned int de)
;       the same, returning what it leaves in HL.
; SDCC's convention: function in A, de in DE; a char result in A, an int
; result in DE. IX and IY are kept over the call.
        .Z80
        NAME    BDOS
        PUBLIC  _bdos, _bdosw

SYSTEM  EQU     5

        CSEG
_bdos:  PUSH    IX
        PUSH    IY
        LD      C,A
        CALL    SYSTEM
        POP     IY
        POP     IX
        RET

_bdosw: CALL    _bdos
        EX      DE,HL
        RET

        END
