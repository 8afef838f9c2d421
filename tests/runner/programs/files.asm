; FILES: lists *.TXT, renames A.TXT to B.TXT, deletes C.TXT, lists again;
; each result code in hex after the step's letter.
        org 100h
        call list
        ld hl,renfcb
        ld de,fcb
        ld bc,33
        ldir
        ld de,fcb
        ld c,23
        call bdos
        push af
        ld a,'R'
        call pchar
        pop af
        call phex
        call pcrlf
        ld hl,delfcb
        ld de,fcb
        ld bc,33
        ldir
        ld de,fcb
        ld c,19
        call bdos
        push af
        ld a,'D'
        call pchar
        pop af
        call phex
        call pcrlf
        ld de,fcb               ; deleting it again finds nothing
        ld c,19
        call bdos
        push af
        ld a,'D'
        call pchar
        pop af
        call phex
        call pcrlf
        call list
        ret

; The names that match *.TXT, one a line, then a '.'.
list:   ld hl,txtfcb
        ld de,fcb
        ld bc,33
        ldir
        ld de,fcb
        ld c,17
        call bdos
more:   cp 0ffh
        jr z,listed
        add a,a                 ; the entry at 80h + 32 * A
        add a,a
        add a,a
        add a,a
        add a,a
        ld l,a
        ld h,0
        ld de,81h
        add hl,de
        ld b,11
name:   ld a,(hl)
        call pchar
        inc hl
        djnz name
        call pcrlf
        ld c,18
        call bdos
        jr more
listed: ld a,'.'
        call pchar
        jp pcrlf

txtfcb: db 0,'????????TXT'
        ds 21
renfcb: db 0,'A       TXT',0,0,0,0
        db 0,'B       TXT',0,0,0,0
        db 0
delfcb: db 0,'C       TXT'
        ds 21
fcb:    ds 36
        include "cpm.inc"
