; SORT puts the COUNT words at TABLE into ascending order, as unsigned
; numbers, by selection: IX stands on each word in turn while IY walks the
; words behind it, and whenever IY finds a smaller one the two change places.
        .Z80
        NAME    SORT
        PUBLIC  SORT
        EXTRN   TABLE, COUNT    ; main.asm

        CSEG
SORT:   LD      IX,TABLE
        LD      B,COUNT-1       ; the words that get a place of their own
OUTER:  PUSH    IX
        POP     IY
        LD      C,B             ; the words behind IX
INNER:  INC     IY
        INC     IY
        LD      L,(IY+0)
        LD      H,(IY+1)
        LD      E,(IX+0)
        LD      D,(IX+1)
        OR      A
        SBC     HL,DE           ; carry: (IY) < (IX)
        JR      NC,KEEP
        LD      A,(IX+0)        ; exchange the two words
        LD      E,(IY+0)
        LD      (IX+0),E
        LD      (IY+0),A
        LD      A,(IX+1)
        LD      E,(IY+1)
        LD      (IX+1),E
        LD      (IY+1),A
KEEP:   DEC     C
        JR      NZ,INNER
        INC     IX
        INC     IX
        DJNZ    OUTER
        RET

        END
