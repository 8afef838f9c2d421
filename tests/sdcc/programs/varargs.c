/* Variable argument lists: a sum and a small formatter. */
#include <stdarg.h>

#include "console.h"

static long sum(int count, ...) {
  va_list ap;
  long total = 0;
  va_start(ap, count);
  while (count-- > 0) total += va_arg(ap, int);
  va_end(ap);
  return total;
}

static void format(const char *f, ...) {
  va_list ap;
  va_start(ap, f);
  for (; *f; f++) {
    if (*f != '%') {
      put_char(*f);
      continue;
    }
    /* The letter decides how many bytes va_arg takes: a long is wider than an int, so a letter
       that does not match its argument also spoils the arguments after it. */
    switch (*++f) {
      case 'd': put_signed(va_arg(ap, int)); break;
      case 'l': put_signed(va_arg(ap, long)); break;
      case 's': put_string(va_arg(ap, const char *)); break;
      case 'c': put_char((char)va_arg(ap, int)); break;
      default: put_char(*f); break;
    }
  }
  va_end(ap);
}

int main(void) {
  format("sum %l, %s %c%d\r\n", sum(4, 1000, 2000, -500, 30000), "x", '=', 42);
  /* With a count of 0 no argument is read, and %% reaches the default case, so this prints 0%. */
  format("%d%%\r\n", (int)sum(0));
  return 0;
}
