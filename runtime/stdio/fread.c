/* fread: count items of size bytes, as fgetc reads them; the items read
   whole. */
#include "streams.h"

size_t fread(void* p, size_t size, size_t count, FILE* f) {
  unsigned char* q = p;
  size_t items, n;
  int c;
  for (items = 0; items != count; ++items)
    for (n = size; n; --n) {
      if ((c = fgetc(f)) == EOF) return items;
      *q++ = (unsigned char)c;
    }
  return items;
}
