;  unsigned char bdos(unsigned char function, unsigned int de) for SDCC's own
;  chain on CP/M (see crt0.s): the system call with C = function, DE = de;
;  its A comes back.
        .module bdos
        .area   _CODE
_bdos::
        ld      c, a
        jp      5
