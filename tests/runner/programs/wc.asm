; WC FILE: lines, words and characters of a text file, up to its Ctrl-Z.
        org 100h
        xor a
        ld (fcb1+12),a
        ld (fcb1+32),a
        ld de,fcb1
        ld c,15
        call bdos
        inc a
        jp z,nofile
        ld hl,0
        ld (lines),hl
        ld (words),hl
        ld (chars),hl
        xor a
        ld (inword),a
next:   ld de,fcb1
        ld c,20
        call bdos
        or a
        jr nz,report
        ld hl,80h
        ld b,128
byte:   ld a,(hl)
        cp 1ah
        jr z,report
        push hl
        ld hl,(chars)
        inc hl
        ld (chars),hl
        cp 10
        jr nz,notnl
        ld hl,(lines)
        inc hl
        ld (lines),hl
notnl:  cp ' '
        jr z,space
        cp 9
        jr z,space
        cp 10
        jr z,space
        cp 13
        jr z,space
        ld a,(inword)
        or a
        jr nz,along
        inc a
        ld (inword),a
        ld hl,(words)
        inc hl
        ld (words),hl
        jr along
space:  xor a
        ld (inword),a
along:  pop hl
        inc hl
        djnz byte
        jr next
report: ld hl,(lines)
        call pdec
        ld a,' '
        call pchar
        ld hl,(words)
        call pdec
        ld a,' '
        call pchar
        ld hl,(chars)
        call pdec
        jp pcrlf
nofile: ld de,nomsg
        jp pstr
nomsg:  db 'no file',13,10,'$'
lines:  dw 0
words:  dw 0
chars:  dw 0
inword: db 0
        include "cpm.inc"
