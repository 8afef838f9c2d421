/* fwrite: count items of size bytes, as fputc writes them; the items
   written whole. */
#include "streams.h"

size_t fwrite(const void* p, size_t size, size_t count, FILE* f) {
  const unsigned char* q = p;
  size_t items, n;
  for (items = 0; items != count; ++items)
    for (n = size; n; --n)
      if (fputc(*q++, f) == EOF) return items;
  return items;
}
