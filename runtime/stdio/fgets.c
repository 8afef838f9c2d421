/* fgets: a line, its '\n' kept, of at most n-1 characters and a NUL. */
#include "streams.h"

char* fgets(char* s, int n, FILE* f) {
  char* p = s;
  int c;
  if (n <= 0) return NULL;
  while (--n) {
    c = fgetc(f);
    if (c == EOF) {
      if (p == s || (f->state & __S_ERROR)) return NULL;
      break;
    }
    *p++ = (char)c;
    if (c == '\n') break;
  }
  *p = 0;
  return s;
}
