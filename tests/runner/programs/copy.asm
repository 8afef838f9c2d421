; COPY SOURCE TARGET: copies a file record by record.
        org 100h
        ld hl,fcb2              ; the target's name, before the source's
        ld de,tfcb              ; FCB is used
        ld bc,16
        ldir
        xor a
        ld (fcb1+12),a
        ld (fcb1+32),a
        ld (tfcb+32),a
        ld de,fcb1
        ld c,15                 ; open the source
        call bdos
        inc a
        jr z,nosrc
        ld de,tfcb
        ld c,19                 ; delete the target
        call bdos
        ld de,tfcb
        ld c,22                 ; make it
        call bdos
        inc a
        jr z,nodst
loop:   ld de,fcb1
        ld c,20                 ; read a record
        call bdos
        or a
        jr nz,done
        ld de,tfcb
        ld c,21                 ; write it
        call bdos
        or a
        jr nz,wrerr
        jr loop
done:   ld de,tfcb
        ld c,16
        call bdos
        ld de,okmsg
        jp pstr
nosrc:  ld de,srcmsg
        jp pstr
nodst:  ld de,dstmsg
        jp pstr
wrerr:  ld de,wrmsg
        jp pstr
okmsg:  db 'copied',13,10,'$'
srcmsg: db 'no source',13,10,'$'
dstmsg: db 'cannot make the target',13,10,'$'
wrmsg:  db 'write error',13,10,'$'
        include "cpm.inc"
tfcb:   ds 36
