/* fflush: the changed record of a stream, or of every stream, to the
   disk. The directory is brought up to date at fclose. */
#include "streams.h"

int fflush(FILE* f) {
  int r = 0;
  if (f) return (f->flags & __F_CONSOLE) || !__fstore(f) ? 0 : EOF;
  for (f = __files; f != __files + __FILE_SLOTS; ++f)
    if (f->flags && __fstore(f)) r = EOF;
  return r;
}
