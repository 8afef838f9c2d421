;  The heap of C programs, for malloc, calloc, realloc and free of the C
;  library (SDCC's malloc.c): one free block from the first free byte above
;  the program, the word $MEMRY that the linker fills in, up to 1024 bytes
;  below the stack pointer the program starts with. This module's _GSINIT
;  part sets it up before main (zlcc chains it); a program too large to
;  leave a block of 4 bytes gets no heap, and malloc returns NULL.
;
;  Written in SDCC's assembly syntax, as its names are C's long ones. The
;  C library takes it in for malloc, which names ___sdcc_heap and
;  ___sdcc_heap_end in its own initialiser (which this heap does not call):
;  they label an empty block of 4 bytes.
        .module heap
        .globl  ___sdcc_heap_free

        .area   _CODE
$MEMRY::
        .dw     0

        .area   _DATA
___sdcc_heap::
        .ds     4
___sdcc_heap_end::

        .area   _GSINIT
        ld      hl, #-1024
        add     hl, sp
        ld      c, l
        ld      b, h            ; bc: the heap's end
        jr      nc, 00102$      ; the stack is below 1024: no heap
        ld      hl, ($MEMRY)    ; hl: its start
        push    hl
        ld      de, #4
        add     hl, de
        jr      c, 00101$       ; start + 4 wraps: no room
        ld      a, c
        sub     a, l
        ld      a, b
        sbc     a, h
        jr      c, 00101$       ; end < start + 4: no room
        pop     hl
        ld      (___sdcc_heap_free), hl
        ld      (hl), c         ; start->next = end
        inc     hl
        ld      (hl), b
        inc     hl
        xor     a, a            ; start->next_free = NULL
        ld      (hl), a
        inc     hl
        ld      (hl), a
        jr      00103$
00101$:
        pop     hl
00102$:
        ld      hl, #0
        ld      (___sdcc_heap_free), hl
00103$:
