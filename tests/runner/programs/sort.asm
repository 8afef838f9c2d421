; SORT SOURCE TARGET: the lines of a text file (up to its Ctrl-Z) in byte
; order, each ended by a line feed; the last record is filled with Ctrl-Z.
        org 100h
        ld hl,fcb2
        ld de,tfcb
        ld bc,16
        ldir
        xor a
        ld (fcb1+12),a
        ld (fcb1+32),a
        ld (tfcb+32),a
        ld de,fcb1
        ld c,15
        call bdos
        inc a
        jp z,fail
; The whole file goes to text, record by record.
        ld hl,text
rdloop: ld (endp),hl
        ex de,hl
        ld c,26                 ; the DMA address: the next record's place
        call bdos
        ld de,fcb1
        ld c,20
        call bdos
        or a
        jr nz,rddone
        ld hl,(endp)
        ld de,128
        add hl,de
        jr rdloop
; The text ends at its first Ctrl-Z, or where the records end.
rddone: ld hl,text
scanz:  ld de,(endp)
        push hl
        or a
        sbc hl,de
        pop hl
        jr nc,scanned
        ld a,(hl)
        cp 1ah
        jr z,scanned
        inc hl
        jr scanz
scanned: ld (endp),hl
; Lines: a pointer to each start; the line feed becomes a 0.
        ld hl,text
        ld ix,ptrs
        ld bc,0                 ; the number of lines
split:  ld de,(endp)
        push hl
        or a
        sbc hl,de
        pop hl
        jr nc,splitd
        ld (ix+0),l
        ld (ix+1),h
        inc ix
        inc ix
        inc bc
line:   ld de,(endp)
        push hl
        or a
        sbc hl,de
        pop hl
        jr nc,lastln
        ld a,(hl)
        inc hl
        cp 10
        jr nz,line
        dec hl
        ld (hl),0
        inc hl
        jr split
lastln: ld (hl),0               ; a last line without its line feed
splitd: ld (nlines),bc
; Insertion sort of the pointers.
        ld hl,1
        ld (idx),hl
oloop:  ld hl,(idx)
        ld de,(nlines)
        or a
        sbc hl,de
        jr nc,sorted
        ld hl,(idx)
        add hl,hl
        ld de,ptrs
        add hl,de
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld (key),de
        dec hl                  ; HL = the slot
iloop:  push hl
        ld de,ptrs
        or a
        sbc hl,de
        pop hl
        jr z,place
        dec hl
        ld d,(hl)
        dec hl
        ld e,(hl)               ; DE = the line before, HL = its slot
        push hl
        push de
        ex de,hl
        ld de,(key)
        call scmp               ; carry: the line before is greater
        pop de
        pop hl
        jr nc,place1
        inc hl                  ; it moves one slot up
        inc hl
        ld (hl),e
        inc hl
        ld (hl),d
        dec hl
        dec hl
        dec hl
        jr iloop
place1: inc hl
        inc hl
place:  ld de,(key)
        ld (hl),e
        inc hl
        ld (hl),d
        ld hl,(idx)
        inc hl
        ld (idx),hl
        jr oloop
; Out: each line and a line feed, 128 bytes a record.
sorted: ld de,tfcb
        ld c,19
        call bdos
        ld de,tfcb
        ld c,22
        call bdos
        inc a
        jr z,fail
        ld de,outbuf
        ld c,26
        call bdos
        ld hl,outbuf
        ld (outp),hl
        ld ix,ptrs
        ld bc,(nlines)
wrline: ld a,b
        or c
        jr z,flush
        ld l,(ix+0)
        ld h,(ix+1)
        inc ix
        inc ix
wrbyte: ld a,(hl)
        or a
        jr z,wreol
        call putb
        inc hl
        jr wrbyte
wreol:  ld a,10
        call putb
        dec bc
        jr wrline
flush:  ld hl,(outp)
        ld de,outbuf
        or a
        sbc hl,de
        jr z,closed
        ld a,1ah
        call putb
        jr flush
closed: ld de,tfcb
        ld c,16
        call bdos
        ret
fail:   ld de,failmsg
        jp pstr

; Strings at HL and DE, each ended by a 0: carry when HL's is greater.
scmp:   ld a,(de)
        cp (hl)
        ret nz
        or a
        ret z
        inc hl
        inc de
        jr scmp

; A into the output record; a full record is written.
putb:   push hl
        push de
        push bc
        ld hl,(outp)
        ld (hl),a
        inc hl
        ld (outp),hl
        ld de,outbuf+128
        or a
        sbc hl,de
        jr nz,putd
        ld de,tfcb
        ld c,21
        call bdos
        ld hl,outbuf
        ld (outp),hl
putd:   pop bc
        pop de
        pop hl
        ret

failmsg: db 'failed',13,10,'$'
        include "cpm.inc"
endp:   dw 0
nlines: dw 0
idx:    dw 0
key:    dw 0
outp:   dw 0
tfcb:   ds 36
outbuf: ds 128
ptrs:   ds 2000
text:   equ $
