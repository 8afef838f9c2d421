; The main module of the greeting program, in Intel 8080 mnemonics.
;
; It prints the greeting of message.asm through PUTS of print.asm, counts its
; runs in the common block COUNTS, notes the first free address of memory
; (the linker stores it into $MEMRY) in the second word of COUNTS, clears its
; line buffer LINEBUF, an external with a size that no module defines, and
; leaves through EXIT, which the library sys.lib provides.
        .8080
        NAME    MAIN
        PUBLIC  MAIN, $MEMRY
        EXTRN   PUTS            ; print.asm
        EXTRN   GREETING        ; message.asm
        EXTRN   EXIT            ; sys.lib
        EXTRN   LINEBUF(128)    ; 128 bytes of uninitialised data

        CSEG
MAIN:   LXI     H,GREETING
        CALL    PUTS
        LHLD    COUNTS          ; one run more
        INX     H
        SHLD    COUNTS
        LHLD    $MEMRY          ; the first free address
        SHLD    COUNTS+2
        LXI     H,LINEBUF       ; an empty line
        MVI     M,0
        JMP     EXIT

        DSEG
$MEMRY: DW      0               ; the linker patches this word

        COMMON  /COUNTS/        ; two words: runs, first free address
        DS      4

        END     MAIN
