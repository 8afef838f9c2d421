; The start-up module of C programs: the program's entry point, and exit.
;
; 1. The stack pointer: STKTOP when the link gives it a value, else the
;    word at address 6, the start of the system (the BDOS): the stack grows
;    down from just below it.
; 2. The uninitialised data, _Uorg_ up to _Uend_, is cleared: C's variables
;    without an initialiser start as zeros. Initialised data is loaded with
;    the program and needs no copy.
; 3. __gsinit, the chain of the _GSINIT routines of the modules the link
;    takes (zlcc makes it for each link), runs: the heap and SDCC's other
;    initialisations.
; 4. argc and argv from the command tail at 80h (its length byte, then the
;    text as the system gives it, upper case under CP/M's CCP): the words
;    separated by blanks, argv[0] an empty string (CP/M keeps no program
;    name), argv[argc] a null pointer. The tail is copied first, as disk
;    transfers overwrite 80h.
; 5. main(argc, argv) is called as SDCC 4.2 calls a function of two int-sized
;    arguments: argc in HL, argv in DE; its int result comes back in DE.
; 6. exit(status), also called by a program: the status is kept in the
;    word __exitst; the routine whose address is in the word __exitfn runs
;    when that word is not 0 (the file streams set it to the routine that
;    flushes and closes every file still open; it runs once); the status is
;    handed to the system as the program's return code
;    (BDOS function 108, which CP/M 3 keeps for the next program and CP/M 2.2
;    ignores), left in HL, and the machine goes back to the system through
;    the warm boot at address 0.
        .Z80
        NAME    CSTART
        PUBLIC  CSTART, _exit, __exitst, __exitfn
        EXTRN   _main, __gsinit
        EXTRN   STKTOP          ; 0 unless the link gives it a value
        EXTRN   _Uorg_, _Uend_  ; set by the linker

SYSTOP  EQU     6               ; the word at 6: the start of the system
WBOOT   EQU     0
BDOS    EQU     5
SETRET  EQU     108             ; set the program return code (CP/M 3)
TAIL    EQU     80H             ; the command tail: length, then text
MAXARGS EQU     64              ; 127 characters hold at most 64 words

        CSEG
CSTART: LD      HL,STKTOP
        LD      A,H
        OR      L
        JR      NZ,SETSP
        LD      HL,(SYSTOP)
SETSP:  LD      SP,HL

        LD      HL,_Uorg_       ; clear _Uorg_ up to _Uend_
        LD      DE,_Uend_
CLEAR:  LD      A,L
        CP      E
        JR      NZ,ZERO
        LD      A,H
        CP      D
        JR      Z,INITS
ZERO:   LD      (HL),0
        INC     HL
        JR      CLEAR

INITS:  CALL    __gsinit

        LD      HL,TAIL         ; copy the tail (at most 127 characters)
        LD      A,(HL)
        CP      128
        JR      C,TAILOK
        LD      A,127
TAILOK: LD      C,A
        LD      B,0
        INC     HL
        LD      DE,ARGBUF
        OR      A
        JR      Z,TAILEND
        LDIR
TAILEND:
        XOR     A               ; the NUL behind the last word (ARGBUF is
        LD      (DE),A          ; cleared, but the tail may have filled it)

        LD      HL,NONAME       ; argv[0] = ""
        LD      (ARGV),HL
        LD      HL,ARGBUF       ; HL walks the text
        LD      DE,ARGV+2       ; DE: the next slot of argv
        LD      BC,1            ; BC = argc
SKIP:   LD      A,(HL)
        OR      A
        JR      Z,ARGSEND
        CP      ' '
        JR      Z,BLANK
        CP      9
        JR      Z,BLANK
        EX      DE,HL           ; a word starts: its address into argv
        LD      (HL),E
        INC     HL
        LD      (HL),D
        INC     HL
        EX      DE,HL
        INC     BC
WORD:   INC     HL
        LD      A,(HL)
        OR      A
        JR      Z,ARGSEND
        CP      ' '
        JR      Z,WORDEND
        CP      9
        JR      NZ,WORD
WORDEND:
        LD      (HL),0          ; the word's NUL over the blank
BLANK:  INC     HL
        JR      SKIP
ARGSEND:
        XOR     A               ; argv[argc] = NULL
        LD      (DE),A
        INC     DE
        LD      (DE),A

        LD      H,B             ; main(argc, argv)
        LD      L,C
        LD      DE,ARGV
        CALL    _main
        EX      DE,HL           ; its result is the status of exit

_exit:  LD      (__exitst),HL
        LD      HL,(__exitfn)   ; the exit routine, once
        LD      A,H
        OR      L
        JR      Z,RETCODE
        LD      DE,0
        LD      (__exitfn),DE
        CALL    JPHL
RETCODE:
        LD      DE,(__exitst)
        LD      C,SETRET
        CALL    BDOS
        LD      HL,(__exitst)
        JP      WBOOT

JPHL:   JP      (HL)

        DSEG
NONAME: DB      0               ; argv[0]

        USEG
__exitst:
        DS      2               ; the status of exit, or main's result
__exitfn:
        DS      2               ; the routine exit calls first, or 0
ARGBUF: DS      128             ; the words of the tail
ARGV:   DS      2*(MAXARGS+2)   ; argv[0], up to MAXARGS words, NULL

        END     CSTART
