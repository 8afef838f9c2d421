;  16-bit by 16-bit multiplication with a 32-bit product, the helpers SDCC
;  calls for (long)a * b where both operands are ints:
;    ___muluint2ulong  unsigned HL * DE
;    ___mulsint2slong  signed HL * DE
;  The product comes back in HL:DE (HL the high word), as SDCC expects;
;  A, BC and the flags are lost, IX and IY are kept.
;
;  The C library takes this module in place of the Z80 port's own, whose
;  signed multiplication reads the sign of an operand from bit 7 of its low
;  byte: (long)1000 * 1 gave -64536 there.
;
;  Written in SDCC's assembly syntax, as its names are C's long ones.
        .module mulint
        .globl  ___muluint2ulong
        .globl  ___mulsint2slong

        .area   _CODE
;  Shift and add: the multiplier in DE goes out at the bottom of HL:DE one
;  bit a step, the product comes in at the top; where the bit leaving is 1,
;  BC, the multiplicand, is added to the high half first (its carry is the
;  bit shifted in).
___muluint2ulong::
        ld      c, l
        ld      b, h
        ld      hl, #0
        ld      a, #16
00101$:
        bit     0, e
        jr      z, 00102$
        add     hl, bc
        jr      00103$
00102$:
        or      a, a            ; nothing added: a 0 comes in
00103$:
        rr      h
        rr      l
        rr      d
        rr      e
        dec     a
        jr      nz, 00101$
        ret

;  The magnitudes multiplied unsigned, the product negated when the signs
;  (bit 7 of H and of D) differ.
___mulsint2slong::
        ld      a, h
        xor     a, d
        push    af              ; S: the signs differ
        bit     7, h
        jr      z, 00201$
        xor     a, a            ; HL = -HL
        sub     a, l
        ld      l, a
        sbc     a, a
        sub     a, h
        ld      h, a
00201$:
        bit     7, d
        jr      z, 00202$
        xor     a, a            ; DE = -DE
        sub     a, e
        ld      e, a
        sbc     a, a
        sub     a, d
        ld      d, a
00202$:
        call    ___muluint2ulong
        pop     af
        ret     p
        xor     a, a            ; HL:DE = -HL:DE
        sub     a, e
        ld      e, a
        ld      a, #0
        sbc     a, d
        ld      d, a
        ld      a, #0
        sbc     a, l
        ld      l, a
        ld      a, #0
        sbc     a, h
        ld      h, a
        ret
