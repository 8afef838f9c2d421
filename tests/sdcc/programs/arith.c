/* Int and long arithmetic: products, quotients, remainders, shifts. */
#include "console.h"

/* The program is built for a 16-bit int, so -32768 * 3 wraps to -32768. */
int values[] = {7, -13, 250, 1000, -32768};
long longs[] = {123456789L, -987654L, 65536L, 2147483647L};

int main(void) {
  int i;
  long acc = 1;
  for (i = 0; i < 5; i++) {
    int v = values[i];
    put_signed(v * 3);
    put_char(' ');
    put_signed(v / 7);
    put_char(' ');
    put_signed(v % 7);
    put_char(' ');
    /* The shift rounds down and division towards zero: -13 >> 2 prints -4, though -13 / 4 is -3. */
    put_signed(v >> 2);
    put_string("\r\n");
  }
  for (i = 0; i < 4; i++) {
    acc = acc * 3 + longs[i] / 1000;
    put_signed(acc);
    put_char(' ');
    put_unsigned((unsigned long)longs[i] % 99991UL);
    put_char(' ');
    put_signed(longs[i] << 3);
    put_string("\r\n");
  }
  return 0;
}
