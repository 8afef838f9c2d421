; The start-up module of com programs: the program's entry point.
;
; It sets the stack pointer (to STKTOP when the link gives it a value, else
; to the top of the memory that the system reports in the word at address
; 6), clears the uninitialised data from _Uorg_ up to _Uend_, calls MAIN and
; hands the machine back to the system through the warm boot at address 0.
        .8080
        NAME    START
        PUBLIC  START
        EXTRN   MAIN
        EXTRN   STKTOP          ; 0 unless the link gives it a value
        EXTRN   _Uorg_, _Uend_  ; set by the linker

SYSTOP  EQU     6               ; the word at 6: the top of the memory for programs
WBOOT   EQU     0

        CSEG
START:  LXI     H,STKTOP
        MOV     A,H
        ORA     L
        JNZ     SETSP
        LHLD    SYSTOP
SETSP:  SPHL

        LXI     H,_Uorg_
        LXI     D,_Uend_
CLEAR:  MOV     A,L
        CMP     E
        JNZ     ZERO
        MOV     A,H
        CMP     D
        JZ      RUN
ZERO:   MVI     M,0
        INX     H
        JMP     CLEAR

RUN:    CALL    MAIN
        JMP     WBOOT

        END     START
