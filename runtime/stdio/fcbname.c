/* A file name as a program gives it ("NAME.EXT", "B:NAME.EXT") into an FCB:
   the drive (0 for the current one, 1 for A: ... 16 for P:), then name and
   type upper-cased and padded with blanks to 8 and 3 characters. */
#include "streams.h"

static const char refused[] = "<>.,;:=?*[]|()/\\\"";

static unsigned char name_char(char c) {
  const char* r;
  if ((unsigned char)c <= ' ' || (unsigned char)c >= 0x7F) return 0;
  for (r = refused; *r; ++r)
    if (*r == c) return 0;
  return 1;
}

static char upper(char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

/* Up to `room` name characters into p, padded with blanks; the characters
   used, or -1 when there are more or a refused one. */
static int part(unsigned char* p, unsigned char room, const char* s) {
  unsigned char n = 0;
  while (*s && *s != '.') {
    if (n == room || !name_char(*s)) return -1;
    p[n++] = upper(*s++);
  }
  return n;
}

int __fcbname(unsigned char* fcb, const char* s) {
  unsigned char i;
  int n;
  for (i = 0; i != __FCB_SIZE; ++i) fcb[i] = i >= 1 && i <= 11 ? ' ' : 0;
  if (s[0] && s[1] == ':') {
    char d = upper(s[0]);
    if (d < 'A' || d > 'P') return -1;
    fcb[0] = d - 'A' + 1;
    s += 2;
  }
  n = part(fcb + 1, 8, s);
  if (n <= 0) return -1;
  s += n;
  if (*s == '.') {
    n = part(fcb + 9, 3, ++s);
    if (n < 0) return -1;
    s += n;
  }
  return *s ? -1 : 0;
}
