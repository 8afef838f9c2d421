/* A string through BDOS call 9 (print up to '$'), characters through call 2. */
#include "console.h"

static const char greeting[] = "Hello through the BDOS$";

static const char *dollar_string;

static void print_dollar_string(const char *s) {
  dollar_string = s;
  __asm
    ld de, (_dollar_string)
    ld c, #9
    call 5
  __endasm;
}

int main(void) {
  print_dollar_string(greeting);
  put_string("\r\n");
  return 0;
}
