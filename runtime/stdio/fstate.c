/* feof, ferror and clearerr: a stream's end-of-file and error flags. */
#include "streams.h"

int feof(FILE* f) { return f->state & __S_EOF; }
int ferror(FILE* f) { return f->state & __S_ERROR; }
void clearerr(FILE* f) { f->state &= ~(__S_EOF | __S_ERROR); }
