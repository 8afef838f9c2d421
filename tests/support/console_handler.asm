; The console handler of the emulated machine: a jump at address 5 leads here.
; It serves the system calls a console program needs, in 8080 instructions
; only (it runs under both CPUs), on the first serial port of the machine
; (status 10h: bit 0 set when a character has come in; data 11h).
;
;   C = 0   warm boot: jump to 0, where a HALT ends the run
;   C = 1   read a character into A (and L), echoing it; 1Ah when none is left,
;           and from then on
;   C = 2   write the character in E
;   C = 9   write the string at DE up to its '$'
;   C = 10  read a line into the buffer at DE (maximum length, count, text),
;           echoing it; CR or the end of the input ends it, and is echoed as CR
;   C = 11  A = 0FFh when a character is waiting, else 0
;   other   A = 0
;
; Kept in this Zilog-mnemonic form so that z80asm assembles it; the emulator
; harness holds the same bytes.
        org 0FE00h
bdos:   ld a,c
        cp 2
        jp z,conout
        cp 9
        jp z,prints
        cp 1
        jp z,conin
        cp 10
        jp z,readln
        cp 11
        jp z,const
        or a
        jp z,0
        xor a
        ret
conout: ld a,e
        out (11h),a
        ret
prints: ld a,(de)
        cp '$'
        ret z
        out (11h),a
        inc de
        jp prints
getc:   ld a,(ended)            ; A = the next character, or 1Ah when none:
        or a                    ; once the input has ended (no character, or
        jp nz,atend             ; its 1Ah mark) it stays ended, whatever the
        in a,(10h)              ; serial port shows afterwards
        rra
        jp nc,atend
        in a,(11h)
        cp 1Ah
        ret nz
atend:  ld a,1Ah
        ld (ended),a
        ret
conin:  call getc
        out (11h),a
        ld l,a
        ret
const:  in a,(10h)
        and 1
        ret z
        ld a,0FFh
        ret
readln: ld h,d                  ; HL walks the buffer, B = room, C = count
        ld l,e
        ld b,(hl)
        inc hl
        push hl
        ld c,0
rdnext: call getc
        cp 0Dh
        jp z,rdend
        cp 1Ah
        jp z,rdend
        ld d,a
        ld a,c
        cp b
        jp nc,rdnext            ; the buffer is full: the character is dropped
        ld a,d
        out (11h),a
        inc hl
        ld (hl),a
        inc c
        jp rdnext
rdend:  ld a,0Dh
        out (11h),a
        pop hl
        ld (hl),c
        ret
ended:  db 0
