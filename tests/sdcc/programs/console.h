/* Console output through the CP/M BDOS, shared by the test programs. */
#ifndef CONSOLE_H
#define CONSOLE_H

static unsigned char bdos_function;
static unsigned char bdos_argument;

/* BDOS call 2 (console output) and friends: C holds the function, E its byte. */
/* clang-format off */
static void bdos(void) {
  __asm
    ld a, (_bdos_argument)
    ld e, a
    ld a, (_bdos_function)
    ld c, a
    call 5
  __endasm;
}
/* clang-format on */

static void put_char(char c) {
  bdos_function = 2;
  bdos_argument = (unsigned char)c;
  bdos();
}

static void put_string(const char* s) {
  while (*s) put_char(*s++);
}

static void put_unsigned(unsigned long v) {
  char digits[11];
  int n = 0;
  do {
    digits[n++] = (char)('0' + (int)(v % 10));
    v /= 10;
  } while (v != 0);
  while (n > 0) put_char(digits[--n]);
}

static void put_signed(long v) {
  if (v < 0) {
    put_char('-');
    put_unsigned((unsigned long)-v);
  } else {
    put_unsigned((unsigned long)v);
  }
}

#endif
