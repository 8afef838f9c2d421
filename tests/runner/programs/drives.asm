; DRIVES: the disk and user functions, each result in hex after a space:
; current disk, select B:, current disk, reset, current disk, user, user
; after setting 5, the drive and user byte at 4.
        org 100h
        ld c,25
        call result
        ld e,1
        ld c,14
        call result
        ld c,25
        call result
        ld c,13
        call result
        ld c,25
        call result
        ld e,0ffh
        ld c,32
        call result
        ld e,5
        ld c,32
        call bdos
        ld e,0ffh
        ld c,32
        call result
        ld a,' '
        call pchar
        ld a,(4)
        call phex
        jp pcrlf

result: call bdos
        push af
        ld a,' '
        call pchar
        pop af
        jp phex
        include "cpm.inc"
