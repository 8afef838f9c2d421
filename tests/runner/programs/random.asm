; RANDOM FILE: writes records 5, 2 and 9 of a new file by random access
; (each filled with the letter of its number, A for 0), then reads them back
; and tells the positions and the size it sees.
        org 100h
        xor a
        ld (fcb1+12),a
        ld (fcb1+32),a
        ld de,fcb1
        ld c,19                 ; delete
        call bdos
        ld de,fcb1
        ld c,22                 ; make
        call bdos
        inc a
        jp z,fail
        ld a,5
        call wrrec
        ld a,2
        call wrrec
        ld a,9
        call wrrec
        ld a,2                  ; record 2 by random read
        call setrec
        ld c,33
        call fcbcall
        call pres               ; its status
        ld a,(80h)
        call pchar              ; and its first byte
        call pspace
        ld c,20                 ; a sequential read gives the same record
        call fcbcall
        call pres
        ld a,(80h)
        call pchar
        call pspace
        ld c,20                 ; and the next one, never written
        call fcbcall
        call pres
        ld a,(80h)
        call phex
        call pspace
        ld c,36                 ; the record after it: 4
        call fcbcall
        ld hl,(fcb1+33)
        call pdec
        call pspace
        ld c,35                 ; the file's size in records: 10
        call fcbcall
        ld hl,(fcb1+33)
        call pdec
        call pspace
        ld a,12                 ; past the end: status 1
        call setrec
        ld c,33
        call fcbcall
        call pres
        ld c,16
        call fcbcall
        jp pcrlf
fail:   ld de,failmsg
        jp pstr

; Writes record A, every byte the letter 'A'+A.
wrrec:  push af
        call setrec
        pop af
        add a,'A'
        ld hl,80h
        ld b,128
fill:   ld (hl),a
        inc hl
        djnz fill
        ld c,34
        call fcbcall
        or a
        ret z
        pop hl
        jr fail

setrec: ld (fcb1+33),a
        xor a
        ld (fcb1+34),a
        ld (fcb1+35),a
        ret

fcbcall: ld de,fcb1
        jp bdos

pres:   add a,'0'
        call pchar
pspace: ld a,' '
        jp pchar

failmsg: db 'failed',13,10,'$'
        include "cpm.inc"
